#pragma once

#include "notako/core/status.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

// A pack file holds database pages compressed with zstd, each once, as
// records one after another behind an 8-byte mark:
//   32-byte hash of the page | raw length | compressed length | zstd frame
// (lengths as 32-bit little-endian numbers). A record is found by its offset.
namespace Backup {

// The content hash that names a page (BLAKE2b, 32 bytes).
QByteArray pageHash(const QByteArray &page);

class PackWriter {
public:
    explicit PackWriter(QString finalPath);
    ~PackWriter();
    PackWriter(const PackWriter &) = delete;
    PackWriter &operator=(const PackWriter &) = delete;

    // Compresses and appends a page; gives the record's offset.
    Db::Status append(const QByteArray &hash, const QByteArray &page, quint64 *offset);
    // Appends a record as another pack holds it (header and frame).
    Db::Status appendRecord(const QByteArray &record, quint64 *offset);
    // Flushes the pack to the disk and gives it its final name. Until then it
    // is a ".partial" file, removed when the writer is dropped.
    Db::Status finish();
    bool isOpen() const { return m_file.isOpen(); }

private:
    Db::Status open();
    QString m_finalPath;
    QFile m_file;
    quint64 m_size = 0;
    void *m_context = nullptr;
    bool m_finished = false;
};

class PackReader {
public:
    explicit PackReader(const QString &path);
    bool isOpen() const { return m_open; }
    qint64 size() const { return m_file.size(); }

    // The record at `offset`: its page hash and its bytes as stored.
    Db::Status readRecord(quint64 offset, QByteArray *hash, QByteArray *record);
    // The page of a record, checked against its hash.
    Db::Status readPage(quint64 offset, QByteArray *hash, QByteArray *page);
    // Every whole record: hash, offset and stored size; stops at a torn end.
    void scan(const std::function<void(const QByteArray &, quint64, quint64)> &each);

private:
    QFile m_file;
    bool m_open = false;
};

// The page inside a record, checked against the record's hash.
Db::Status pageOfRecord(const QByteArray &record, QByteArray *page);

} // namespace Backup
