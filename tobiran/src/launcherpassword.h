#pragma once

#include <QString>

namespace tobiran {

enum class PasswordCheck { NotSet, Wrong, Match };

// Checks typed text against the stored "KAGINO"; a damaged value never matches. On a match a
// clear-text value left by an earlier install, or a hash made with other limits, is replaced at
// once by a fresh hash.
PasswordCheck checkPassword(const QString &typed);

// Stores the hash of the text as "KAGINO", replacing whatever was there; the empty text is a
// valid password. False when nothing could be stored.
bool registerPassword(const QString &text);

} // namespace tobiran
