/*
 * Classifies stored password values, and makes and checks Argon2 hashes through libsodium. A value
 * is first sorted by its prefix; a hash then passes a cost check and a copy into a fixed buffer
 * before it is verified, while clear text is compared directly. New hashes, the cost ceiling and
 * the rehash test all read the same process-wide limits, so changing those shifts all three
 * together.
 */
#include "passwordhash.h"

#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tobiran {

namespace {

HashLimits &currentLimits() {
    static HashLimits limits = moderateHashLimits();
    return limits;
}

bool sodiumReady() {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool startsWith(const QString &text, const char *prefix) {
    return text.startsWith(QLatin1StringView(prefix));
}

// libsodium wants a NUL-terminated string that fits crypto_pwhash_STRBYTES.
struct EncodedBuffer {
    char text[crypto_pwhash_STRBYTES] = {};
    bool ok = false;

    explicit EncodedBuffer(const QString &encoded) {
        const QByteArray latin = encoded.toLatin1();
        // The size must stay below the buffer's so that a zero remains at the end as terminator.
        // An embedded NUL would silently cut the string short.
        if (latin.size() >= qsizetype(sizeof text) || latin.contains('\0'))
            return;
        std::memcpy(text, latin.constData(), std::size_t(latin.size()));
        ok = true;
    }
};

// How far above today's limits a stored hash may lie.
constexpr unsigned long long costHeadroom = 4;

} // namespace

HashLimits hashLimits() {
    return currentLimits();
}

void setHashLimits(HashLimits limits) {
    currentLimits() = limits;
}

HashLimits moderateHashLimits() {
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

HashLimits smallestHashLimits() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

StoredKind storedKind(const QString &stored) {
    if (stored == u"ERROR"_s)
        return StoredKind::NotSet;
    if (startsWith(stored, crypto_pwhash_argon2id_STRPREFIX) ||
        startsWith(stored, crypto_pwhash_argon2i_STRPREFIX))
        return StoredKind::Hash;
    return StoredKind::ClearText;
}

SecretBytes::SecretBytes(const QString &text)
    : m_bytes(text.toUtf8()) {}

SecretBytes::~SecretBytes() {
    // Callers must not keep a copy of bytes(): data() would then detach, and the wipe would reach
    // only the new buffer.
    if (!m_bytes.isEmpty())
        sodium_memzero(m_bytes.data(), std::size_t(m_bytes.size()));
}

QString hashPassword(const SecretBytes &password) {
    if (!sodiumReady())
        return {};
    const HashLimits limits = currentLimits();
    char out[crypto_pwhash_STRBYTES] = {};
    const QByteArray &bytes = password.bytes();
    // A non-zero result typically means the memory the limits ask for could not be had; the caller
    // sees it as an empty string.
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          limits.opsLimit, limits.memLimit) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool hashCostIsSane(const QString &encoded) {
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$..." (v= may be missing in old Argon2i);
    // numbers as libsodium reads them, without leading zeros and within 32 bits.
    static const QRegularExpression parameters(
        uR"(^\$argon2id?\$(?:v=\d{1,10}\$)?m=(0|[1-9]\d{0,9}),t=(0|[1-9]\d{0,9}),p=(0|[1-9]\d{0,9})\$)"_s);
    const QRegularExpressionMatch match = parameters.match(encoded);
    if (!match.hasMatch())
        return false;
    const unsigned long long memoryKiB = match.captured(1).toULongLong();
    const unsigned long long passes = match.captured(2).toULongLong();
    const HashLimits limits = currentLimits();
    // Limits count bytes while the encoded string counts KiB. The floor of 1 keeps very small
    // limits from giving a ceiling of zero.
    const unsigned long long ownMemoryKiB = std::max<unsigned long long>(limits.memLimit / 1024, 1);
    const unsigned long long ownPasses = std::max<unsigned long long>(limits.opsLimit, 1);
    // Both factors are below 2^32, so their product cannot overflow.
    return memoryKiB <= costHeadroom * ownMemoryKiB &&
           memoryKiB * passes <= costHeadroom * ownMemoryKiB * ownPasses;
}

bool verifyHash(const SecretBytes &password, const QString &encoded) {
    // The encoded string itself dictates the memory and passes of the verify call, so its cost has
    // to be judged first.
    if (!sodiumReady() || !hashCostIsSane(encoded))
        return false;
    const EncodedBuffer buffer(encoded);
    if (!buffer.ok)
        return false;
    const QByteArray &bytes = password.bytes();
    return crypto_pwhash_str_verify(buffer.text, bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

bool hashNeedsRehash(const QString &encoded) {
    // The prefix ends in "$", so an Argon2id string does not match here.
    if (startsWith(encoded, crypto_pwhash_argon2i_STRPREFIX))
        return true;
    const EncodedBuffer buffer(encoded);
    if (!buffer.ok)
        return true;
    const HashLimits limits = currentLimits();
    // Non-zero covers both other limits (1) and a string libsodium cannot parse (-1).
    return crypto_pwhash_str_needs_rehash(buffer.text, limits.opsLimit, limits.memLimit) != 0;
}

bool clearTextEquals(const QString &typed, const QString &stored) {
    // Only the length may show in the timing; UTF-16 units compare every character exactly.
    if (typed.size() != stored.size())
        return false;
    if (typed.isEmpty())
        return true;
    return sodium_memcmp(typed.constData(), stored.constData(),
                         std::size_t(typed.size()) * sizeof(QChar)) == 0;
}

} // namespace tobiran
