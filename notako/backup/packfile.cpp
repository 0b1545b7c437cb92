/*
 * Writes database pages as compressed records and reads them back with their checks. On the
 * writing side append() builds a record and passes it to appendRecord(), which opens the file at
 * the first record and reports where it lies; finish() makes the pack final. On the reading side
 * readRecord() fetches the stored bytes, and pageOfRecord() unpacks and verifies them. A record
 * carries its own hash and lengths, so it can go from readRecord() to another pack's
 * appendRecord() without being unpacked.
 */
#include "packfile.h"

#include "durablefile.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <zstd.h>

using namespace Qt::StringLiterals;

namespace Backup {

namespace {

const QByteArray PackMark("NTKPACK1", 8);
constexpr int HashSize = 32;
constexpr int HeaderSize = HashSize + 8;
// Pages are written once and read at every check: a little more time spent
// compressing buys a smaller store (figures in docs/benchmarks.md).
constexpr int CompressionLevel = 9;
// The largest page SQLite has. It also limits how much memory a damaged length can ask for.
constexpr quint32 LargestPage = 65536;

Db::Status fail(const QString &message) {
    return Durable::fail(message);
}

} // namespace

QByteArray pageHash(const QByteArray &page) {
    return QCryptographicHash::hash(page, QCryptographicHash::Blake2b_256);
}

// Goes from cheap checks to dear ones: the lengths, then the decompression, then the hash of the
// result. `page` may already hold data when a later check fails, so it counts only on success.
Db::Status pageOfRecord(const QByteArray &record, QByteArray *page) {
    if (record.size() < HeaderSize)
        return fail(u"a page record is cut short"_s);
    const auto *header = reinterpret_cast<const uchar *>(record.constData()) + HashSize;
    const quint32 rawLength = qFromLittleEndian<quint32>(header);
    const quint32 storedLength = qFromLittleEndian<quint32>(header + 4);
    // The raw length is bounded before it sizes the buffer, and the frame must fill the rest of
    // the record: 1040 bytes need a stored length of 1000.
    if (rawLength > LargestPage || storedLength != quint32(record.size() - HeaderSize))
        return fail(u"a page record has a wrong length"_s);
    page->resize(rawLength);
    const size_t got =
        ZSTD_decompress(page->data(), rawLength, record.constData() + HeaderSize, storedLength);
    if (ZSTD_isError(got) || got != rawLength)
        return fail(u"a page record does not decompress"_s);
    if (pageHash(*page) != record.left(HashSize))
        return fail(u"a page does not match its checksum"_s);
    return Db::Status::success();
}

PackWriter::PackWriter(QString finalPath)
    : m_finalPath(std::move(finalPath)) {}

// Without a successful finish() the partial file is deleted. A writer that never opened its file
// has no file name yet, and nothing is removed.
PackWriter::~PackWriter() {
    ZSTD_freeCCtx(static_cast<ZSTD_CCtx *>(m_context));
    if (m_file.isOpen())
        m_file.close();
    if (!m_finished && !m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
}

// Called for each record, but acts once. Truncating clears a partial file that an earlier run left
// under the same name.
Db::Status PackWriter::open() {
    if (m_file.isOpen())
        return Db::Status::success();
    m_file.setFileName(m_finalPath + QLatin1String(Durable::PartialSuffix));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        m_file.write(PackMark) != PackMark.size())
        return fail(u"cannot write %1: %2"_s.arg(m_file.fileName(), m_file.errorString()));
    // Offsets count from the start of the file, so the first record lies at 8, behind the mark.
    m_size = PackMark.size();
    return Db::Status::success();
}

// `hash` is stored as given: it must be the 32 bytes of pageHash(page), or pageOfRecord() will
// refuse the record later.
Db::Status PackWriter::append(const QByteArray &hash, const QByteArray &page, quint64 *offset) {
    // One compression context serves all pages of the writer, which spares setting one up for each
    // page.
    if (!m_context)
        m_context = ZSTD_createCCtx();
    // Room for the worst case of compression; the record is cut to its real size afterwards.
    QByteArray record(HeaderSize + qsizetype(ZSTD_compressBound(page.size())), Qt::Uninitialized);
    const size_t stored = ZSTD_compressCCtx(static_cast<ZSTD_CCtx *>(m_context),
                                            record.data() + HeaderSize, record.size() - HeaderSize,
                                            page.constData(), page.size(), CompressionLevel);
    if (ZSTD_isError(stored))
        return fail(u"zstd: %1"_s.arg(QString::fromUtf8(ZSTD_getErrorName(stored))));
    record.resize(HeaderSize + qsizetype(stored));
    std::copy(hash.begin(), hash.end(), record.begin());
    auto *header = reinterpret_cast<uchar *>(record.data()) + HashSize;
    qToLittleEndian<quint32>(quint32(page.size()), header);
    qToLittleEndian<quint32>(quint32(stored), header + 4);
    return appendRecord(record, offset);
}

// The offset handed out is the end of the file before the write: after a first record of 140 bytes
// at 8, the next one gets 148.
Db::Status PackWriter::appendRecord(const QByteArray &record, quint64 *offset) {
    if (Db::Status opened = open(); !opened)
        return opened;
    if (m_file.write(record) != record.size())
        return fail(u"cannot write %1: %2"_s.arg(m_file.fileName(), m_file.errorString()));
    *offset = m_size;
    m_size += record.size();
    return Db::Status::success();
}

// A writer that got no record has no file, and that is a success without a pack.
Db::Status PackWriter::finish() {
    if (!m_file.isOpen())
        return Db::Status::success();
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete pack.
    Db::Status status = Durable::syncFile(m_file);
    m_file.close();
    if (status)
        status = Durable::rename(m_file.fileName(), m_finalPath);
    // Stays false when the sync or the rename failed, so the destructor still clears the partial
    // file away.
    m_finished = status.ok();
    return status;
}

// A file that lacks the mark counts as not open, and the reading methods then fail or, for scan(),
// do nothing.
PackReader::PackReader(const QString &path)
    : m_file(path) {
    // Records are read where they lie, a few bytes of header at a time.
    m_open = m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) &&
             m_file.read(PackMark.size()) == PackMark;
}

Db::Status PackReader::readRecord(quint64 offset, QByteArray *hash, QByteArray *record) {
    if (!m_open || !m_file.seek(qint64(offset)))
        return fail(u"cannot read %1"_s.arg(m_file.fileName()));
    QByteArray header = m_file.read(HeaderSize);
    if (header.size() != HeaderSize)
        return fail(u"%1 is cut short"_s.arg(m_file.fileName()));
    // Skips the hash and the raw length to reach the stored length.
    const quint32 stored = qFromLittleEndian<quint32>(
        reinterpret_cast<const uchar *>(header.constData()) + HashSize + 4);
    // No page compresses to more than this, so a larger number is damage; it is caught before the
    // read reserves memory for it.
    if (stored > ZSTD_compressBound(LargestPage))
        return fail(u"%1 holds a record of a wrong length"_s.arg(m_file.fileName()));
    const QByteArray frame = m_file.read(stored);
    if (frame.size() != qsizetype(stored))
        return fail(u"%1 is cut short"_s.arg(m_file.fileName()));
    *hash = header.left(HashSize);
    *record = header + frame;
    return Db::Status::success();
}

Db::Status PackReader::readPage(quint64 offset, QByteArray *hash, QByteArray *page) {
    QByteArray record;
    if (Db::Status read = readRecord(offset, hash, &record); !read)
        return read;
    return pageOfRecord(record, page);
}

// Steps from header to header by the stored lengths and seeks past the frames, so nothing is
// decompressed or checked against its hash.
void PackReader::scan(const std::function<void(const QByteArray &, quint64, quint64)> &each) {
    if (!m_open)
        return;
    const quint64 size = quint64(m_file.size());
    quint64 offset = PackMark.size();
    while (offset + HeaderSize <= size && m_file.seek(qint64(offset))) {
        const QByteArray header = m_file.read(HeaderSize);
        if (header.size() != HeaderSize)
            return;
        const quint32 stored = qFromLittleEndian<quint32>(
            reinterpret_cast<const uchar *>(header.constData()) + HashSize + 4);
        // A record at 8 with a frame of 1000 bytes ends at 8 + 40 + 1000 = 1048, where the next
        // header begins.
        const quint64 next = offset + HeaderSize + stored;
        if (next > size)
            return;
        each(header.left(HashSize), offset, next - offset);
        offset = next;
    }
}

} // namespace Backup
