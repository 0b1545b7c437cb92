#pragma once

#include "notako/core/status.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_file;

// A database file read as it lies (no lock, no journal), page by page, with
// the counts a generation shows. The pages and the counts come through one
// handle, so they are of the same file even if another program renames a
// newer one into its place meanwhile.
namespace Backup {

class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    Db::Status open(const QString &path);
    quint32 pageSize() const { return m_pageSize; }
    quint64 fileSize() const { return m_fileSize; }
    quint64 pageCount() const { return (m_fileSize + m_pageSize - 1) / m_pageSize; }
    Db::Status readPage(quint64 index, QByteArray *page) const;
    qint64 albums() const { return m_albums; }
    qint64 listenings() const { return m_listenings; }

private:
    qint64 count(const char *sql) const;
    sqlite3 *m_handle = nullptr;
    sqlite3_file *m_file = nullptr;
    quint32 m_pageSize = 0;
    quint64 m_fileSize = 0;
    qint64 m_albums = -1;
    qint64 m_listenings = -1;
};

} // namespace Backup
