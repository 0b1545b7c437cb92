/*
 * Opens a database file read-only through SQLite and hands out its raw pages. open() must succeed
 * before readPage(), as it sets the page size, the file size and `m_file`. That pointer belongs to
 * the connection and is valid until the destructor closes it.
 */
#include "sourcefile.h"

#include "durablefile.h"

#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Backup {

SourceFile::~SourceFile() {
    sqlite3_close(m_handle);
}

Db::Status SourceFile::open(const QString &path) {
    // Encoding keeps a "?" or "#" in the path from ending it. With immutable=1 SQLite takes no
    // locks and expects the file not to change meanwhile.
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    if (!QFileInfo(path).isFile() ||
        sqlite3_open_v2(uri.constData(), &m_handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK)
        return Durable::fail(u"cannot open %1"_s.arg(path));
    m_albums = count("SELECT COUNT(*) FROM 音楽コレクション");
    m_listenings = count("SELECT COUNT(*) FROM 視聴日");
    sqlite3_int64 size = 0;
    if (m_albums < 0 || m_listenings < 0 ||
        sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK ||
        !m_file || !m_file->pMethods || m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK)
        return Durable::fail(u"cannot read %1"_s.arg(path));
    m_fileSize = quint64(size);
    uchar header[18] = {};
    if (m_fileSize < 100 || m_file->pMethods->xRead(m_file, header, 18, 0) != SQLITE_OK)
        return Durable::fail(u"%1 is not a database"_s.arg(path));
    // The header stores 65536 as 1, since it does not fit in 16 bits.
    const quint16 stored = qFromBigEndian<quint16>(header + 16);
    m_pageSize = stored == 1 ? 65536 : stored;
    // A power of two shares no bit with its predecessor: 4096 & 4095 is 0.
    if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1)) != 0)
        return Durable::fail(u"%1 has a wrong page size"_s.arg(path));
    return Db::Status::success();
}

Db::Status SourceFile::readPage(quint64 index, QByteArray *page) const {
    const quint64 offset = index * m_pageSize;
    // The last page may be short: in 10000 bytes, page 2 starts at 8192 and has 1808. `index` must
    // lie within the file, or the subtraction wraps.
    const int length = int(qMin<quint64>(m_pageSize, m_fileSize - offset));
    page->resize(length);
    if (m_file->pMethods->xRead(m_file, page->data(), length, sqlite3_int64(offset)) != SQLITE_OK)
        return Durable::fail(u"cannot read a page of the database"_s);
    return Db::Status::success();
}

// Gives -1 when the query fails, for example without the table.
qint64 SourceFile::count(const char *sql) const {
    sqlite3_stmt *statement = nullptr;
    qint64 result = -1;
    if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        result = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return result;
}

} // namespace Backup
