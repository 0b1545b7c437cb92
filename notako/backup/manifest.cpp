/*
 * Turns a Manifest into a self-checking block of bytes and back. encodeManifest writes the mark,
 * the fields with the compressed page list, and a checksum over both; decodeManifest tests the
 * mark and the checksum before it reads a field, then checks that the fields agree with each
 * other. The field order is written out in both functions and must be changed in both together.
 * ContentChecksum is separate: it hashes sizes and page hashes into the value a manifest can
 * carry.
 */
#include "manifest.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <zstd.h>

namespace Backup {

namespace {

const QByteArray ManifestMark("NTKGEN01", 8);
constexpr int ChecksumSize = 32;

QByteArray checksumOf(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

// The page list, 12 bytes a page, compressed: most of a generation's pages
// lie one after another in one pack, so it shrinks well.
QByteArray encodePages(const std::vector<PageRef> &pages) {
    // Four bytes for the pack and eight for the offset, big-endian, with no padding between
    // entries.
    QByteArray raw(qsizetype(pages.size()) * 12, Qt::Uninitialized);
    auto *entry = reinterpret_cast<uchar *>(raw.data());
    for (const PageRef &ref : pages) {
        qToBigEndian<quint32>(ref.pack, entry);
        qToBigEndian<quint64>(ref.offset, entry + 4);
        entry += 12;
    }
    QByteArray packed(qsizetype(ZSTD_compressBound(raw.size())), Qt::Uninitialized);
    const size_t size = ZSTD_compress(packed.data(), packed.size(), raw.constData(), raw.size(), 9);
    if (ZSTD_isError(size))
        return {};
    packed.resize(qsizetype(size));
    return packed;
}

// `count` fixes the expected size: 3 pages must unpack to exactly 36 bytes, and more or fewer
// gives no list.
std::optional<std::vector<PageRef>> decodePages(const QByteArray &packed, quint32 count) {
    QByteArray raw(qsizetype(count) * 12, Qt::Uninitialized);
    const size_t size = ZSTD_decompress(raw.data(), raw.size(), packed.constData(), packed.size());
    if (ZSTD_isError(size) || size != size_t(raw.size()))
        return std::nullopt;
    std::vector<PageRef> pages(count);
    const auto *entry = reinterpret_cast<const uchar *>(raw.constData());
    for (PageRef &ref : pages) {
        ref.pack = qFromBigEndian<quint32>(entry);
        ref.offset = qFromBigEndian<quint64>(entry + 4);
        entry += 12;
    }
    return pages;
}

} // namespace

QByteArray encodeManifest(const Manifest &manifest) {
    QByteArray bytes = ManifestMark;
    QDataStream out(&bytes, QIODevice::Append);
    // A fixed stream version keeps the bytes the same when the program is built with a newer Qt.
    out.setVersion(QDataStream::Qt_6_0);
    // The leading 1 is the layout version; decodeManifest refuses any other.
    out << quint32(1) << manifest.takenMsecsUtc << manifest.albums << manifest.listenings
        << manifest.pageSize << manifest.fileSize << manifest.contentChecksum
        << manifest.dataChecksum << quint32(manifest.pages.size()) << encodePages(manifest.pages);
    bytes += checksumOf(bytes);
    return bytes;
}

std::optional<Manifest> decodeManifest(const QByteArray &bytes) {
    // The length is tested first so that the size of `body` below cannot become negative.
    if (bytes.size() < ManifestMark.size() + ChecksumSize || !bytes.startsWith(ManifestMark))
        return std::nullopt;
    const QByteArrayView body(bytes.constData(), bytes.size() - ChecksumSize);
    if (checksumOf(body) != bytes.right(ChecksumSize))
        return std::nullopt;
    QByteArray content = bytes.mid(ManifestMark.size(), body.size() - ManifestMark.size());
    QDataStream in(content);
    in.setVersion(QDataStream::Qt_6_0);
    Manifest manifest;
    quint32 version = 0;
    quint32 count = 0;
    QByteArray packedPages;
    in >> version >> manifest.takenMsecsUtc >> manifest.albums >> manifest.listenings >>
        manifest.pageSize >> manifest.fileSize >> manifest.contentChecksum >>
        manifest.dataChecksum >> count >> packedPages;
    // The page count is the file size rounded up to whole pages: 10000 bytes in pages of 4096 give
    // 14095 / 4096 = 3. The test for a page size of 0 must stay ahead of this division.
    if (in.status() != QDataStream::Ok || version != 1 || manifest.pageSize == 0 ||
        quint64(count) != (manifest.fileSize + manifest.pageSize - 1) / manifest.pageSize)
        return std::nullopt;
    std::optional<std::vector<PageRef>> pages = decodePages(packedPages, count);
    if (!pages)
        return std::nullopt;
    manifest.pages = std::move(*pages);
    return manifest;
}

// The sizes go in before any page hash, so files with equal page hashes but other sizes get
// different checksums.
ContentChecksum::ContentChecksum(quint32 pageSize, quint64 fileSize) {
    QByteArray sizes;
    QDataStream out(&sizes, QIODevice::WriteOnly);
    out << pageSize << fileSize;
    m_hash.addData(sizes);
}

// Pages must be added in file order, since the hash depends on it.
void ContentChecksum::addPage(const QByteArray &pageHash) {
    m_hash.addData(pageHash);
}

QByteArray ContentChecksum::result() const {
    return m_hash.result();
}

} // namespace Backup
