#include "tablekeys.h"

#include "connection.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Db::Detail {

TableKeys::TableKeys(Connection &connection, const QString &table)
    : m_connection(connection)
    , m_table(quoteIdentifier(table)) {}

Status TableKeys::open() {
    Statement maxKey;
    if (Status status =
            maxKey.prepare(m_connection, u"SELECT coalesce(max(rowid), 0) FROM %1"_s.arg(m_table));
        !status)
        return status;
    if (maxKey.step() != SQLITE_ROW)
        return m_connection.failure(sqlite3_errcode(m_connection.handle()));
    m_lastKey = maxKey.columnInt64(0);
    return Status::success();
}

Status TableKeys::fetch(Rows &rows, int limit) {
    if (m_atEnd)
        return Status::success();
    QString sql =
        u"SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid"_s.arg(m_table);
    if (limit > 0)
        sql += u" LIMIT %1"_s.arg(limit);
    Statement keys;
    if (Status status = keys.prepare(m_connection, sql); !status)
        return status;
    (void)keys.bind({m_lastRead, m_lastKey});
    int read = 0;
    int rc;
    while ((rc = keys.step()) == SQLITE_ROW) {
        m_lastRead = keys.columnInt64(0);
        rows.appendKeys(&m_lastRead);
        ++read;
    }
    if (rc != SQLITE_DONE)
        return m_connection.failure(rc);
    if (limit == 0 || read < limit)
        m_atEnd = true;
    return Status::success();
}

} // namespace Db::Detail
