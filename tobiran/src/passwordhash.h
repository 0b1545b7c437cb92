#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace tobiran {

// Work factor of the password hash.
struct HashLimits {
    unsigned long long opsLimit;
    std::size_t memLimit;
};

// The limits new hashes are made with: Argon2id at the moderate level unless a test lowers them.
HashLimits hashLimits();
void setHashLimits(HashLimits limits);
HashLimits moderateHashLimits();
HashLimits smallestHashLimits();

// What a stored "KAGINO" value holds.
enum class StoredKind { NotSet, Hash, ClearText };
StoredKind storedKind(const QString &stored);

// The UTF-8 bytes of a typed password, wiped when they go out of scope.
class SecretBytes {
public:
    explicit SecretBytes(const QString &text);
    ~SecretBytes();
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The self-describing Argon2id string of the password with a fresh salt; empty on failure.
QString hashPassword(const SecretBytes &password);
// True when a stored hash asks for no more than four times the memory and the work of the
// limits new hashes are made with. A higher cost is no hash this launcher wrote: an edited
// value such as m=4194304 or t=4294967295 would hold the check for minutes or forever.
bool hashCostIsSane(const QString &encoded);
// True when the password verifies against an encoded hash; false for anything malformed or
// beyond a sane cost, without doing the work.
bool verifyHash(const SecretBytes &password, const QString &encoded);
// True when the hash was made with other limits than today's, or with the older Argon2i.
bool hashNeedsRehash(const QString &encoded);
// Exact comparison in constant time for texts of equal length.
bool clearTextEquals(const QString &typed, const QString &stored);

} // namespace tobiran
