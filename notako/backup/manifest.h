#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHashFunctions>
#include <QtGlobal>

#include <optional>
#include <vector>

// What one generation is: when it was taken, what it holds, and where each of
// its pages lies. A manifest file ends with the checksum of all before it; one
// that fails it, or cannot be read, is a damaged generation.
namespace Backup {

struct PageRef {
    quint32 pack = 0;
    quint64 offset = 0;
    bool operator==(const PageRef &other) const {
        return pack == other.pack && offset == other.offset;
    }
};

struct Manifest {
    qint64 takenMsecsUtc = 0;
    qint64 albums = 0;
    qint64 listenings = 0;
    quint32 pageSize = 0;
    quint64 fileSize = 0;
    // The checksum of the database file: a hash over its size and the hashes
    // of its pages in order.
    QByteArray contentChecksum;
    // The same over the data only: a file that was just opened and closed
    // holds the same data, and is not kept again.
    QByteArray dataChecksum;
    std::vector<PageRef> pages;
};

QByteArray encodeManifest(const Manifest &manifest);
std::optional<Manifest> decodeManifest(const QByteArray &bytes);

// Builds the content checksum page by page.
class ContentChecksum {
public:
    ContentChecksum(quint32 pageSize, quint64 fileSize);
    void addPage(const QByteArray &pageHash);
    QByteArray result() const;

private:
    QCryptographicHash m_hash{QCryptographicHash::Blake2b_256};
};

} // namespace Backup

inline size_t qHash(const Backup::PageRef &ref, size_t seed = 0) {
    return qHashMulti(seed, ref.pack, ref.offset);
}
