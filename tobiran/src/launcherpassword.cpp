#include "launcherpassword.h"

#include "launchersettings.h"
#include "passwordhash.h"

namespace tobiran {

namespace {

bool storeHashOf(const SecretBytes &password) {
    const QString encoded = hashPassword(password);
    return !encoded.isEmpty() && writeSetting(passwordValueName(), encoded);
}

} // namespace

PasswordCheck checkPassword(const QString &typed) {
    const std::optional<QString> value = readSetting(passwordValueName());
    // A value that holds no text is damaged: no password matches it.
    if (!value)
        return PasswordCheck::Wrong;
    const QString &stored = *value;
    switch (storedKind(stored)) {
    case StoredKind::NotSet:
        return PasswordCheck::NotSet;
    case StoredKind::ClearText: {
        if (!clearTextEquals(typed, stored))
            return PasswordCheck::Wrong;
        // A password kept in the clear is a leak waiting to happen: hash it now. Should that
        // fail the value stays as it was and still works.
        const SecretBytes password(typed);
        storeHashOf(password);
        return PasswordCheck::Match;
    }
    case StoredKind::Hash: {
        const SecretBytes password(typed);
        if (!verifyHash(password, stored))
            return PasswordCheck::Wrong;
        if (hashNeedsRehash(stored))
            storeHashOf(password);
        return PasswordCheck::Match;
    }
    }
    return PasswordCheck::Wrong;
}

bool registerPassword(const QString &text) {
    const SecretBytes password(text);
    return storeHashOf(password);
}

} // namespace tobiran
