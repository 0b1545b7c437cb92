/*
 * Reads a table's rowids in pages, forwards from the front and backwards from the end, until the
 * two meet. open() comes first: it fixes the highest key, so rows added above it later stay out.
 * m_lastRead marks how far the front has come, while the lower edge of the end part is kept in the
 * Rows passed in. Every page prepares its own statement, so none stays open between calls.
 */
#include "tablekeys.h"

#include "connection.h"

#include <sqlite3.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace Db::Detail {

TableKeys::TableKeys(Connection &connection, const QString &table)
    : m_connection(connection)
    , m_table(quoteIdentifier(table)) {}

// max() over an empty table is NULL; coalesce makes it 0.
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

// Once the end part starts at key 901, the front may read up to 900, so no key is read twice.
qint64 TableKeys::upperKey(const Rows &rows) const {
    const std::optional<qint64> end = rows.firstKeyOfEnd();
    return end ? *end - 1 : m_lastKey;
}

Status TableKeys::fetch(Rows &rows, int limit) {
    if (m_atEnd || rows.full())
        return Status::success();
    QString sql =
        u"SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid"_s.arg(m_table);
    // With the end known, only the gap is left: a limit of 256 with 40 unread becomes 40, and 0
    // becomes the whole gap.
    if (rows.endKnown())
        limit = limit == 0 ? int(qMin<size_t>(rows.unread(), INT_MAX))
                           : int(qMin<size_t>(size_t(limit), rows.unread()));
    if (limit > 0)
        sql += u" LIMIT %1"_s.arg(limit);
    Statement keys;
    if (Status status = keys.prepare(m_connection, sql); !status)
        return status;
    (void)keys.bind({m_lastRead, upperKey(rows)});
    int read = 0;
    int rc;
    // m_lastRead moves with each row, so after an error the next fetch goes on behind the last key
    // appended.
    while ((rc = keys.step()) == SQLITE_ROW) {
        m_lastRead = keys.columnInt64(0);
        rows.appendKeys(&m_lastRead);
        ++read;
    }
    if (rc != SQLITE_DONE)
        return m_connection.failure(rc);
    // A full page proves nothing: a table of exactly 256 rows read by 256 needs one more, empty
    // fetch.
    if (limit == 0 || read < limit)
        m_atEnd = true;
    return Status::success();
}

Status TableKeys::fetchFromTheEnd(Rows &rows, int limit) {
    if (m_atEnd || rows.full())
        return Status::success();
    if (!rows.endKnown()) {
        // One statement, so the three counts see the table at one moment.
        Statement count;
        // With 1000 rows now, 256 read and 4 added above m_lastKey, 740 are unread.
        if (Status status = count.prepare(
                m_connection,
                u"SELECT (SELECT count(*) FROM %1) - (SELECT count(*) FROM %1 WHERE rowid <= ?1) "
                u"- (SELECT count(*) FROM %1 WHERE rowid > ?2)"_s.arg(m_table));
            !status)
            return status;
        (void)count.bind({m_lastRead, m_lastKey});
        if (count.step() != SQLITE_ROW)
            return m_connection.failure(sqlite3_errcode(m_connection.handle()));
        rows.setUnread(size_t(qMax<qint64>(0, count.columnInt64(0))));
        if (rows.full())
            return Status::success();
    }
    const int wanted = int(qMin<size_t>(size_t(qMax(1, limit)), rows.unread()));
    Statement keys;
    if (Status status = keys.prepare(
            m_connection, u"SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid "
                          u"DESC LIMIT %2"_s.arg(m_table)
                              .arg(wanted));
        !status)
        return status;
    (void)keys.bind({m_lastRead, upperKey(rows)});
    // Collected first, so an error on the way leaves the rows untouched. The keys come highest
    // first.
    std::vector<qint64> read;
    int rc;
    while ((rc = keys.step()) == SQLITE_ROW)
        read.push_back(keys.columnInt64(0));
    if (rc != SQLITE_DONE)
        return m_connection.failure(rc);
    // Fewer than counted: others deleted rows meanwhile, and none is left to read.
    if (!rows.takeFromTheEnd(std::move(read), size_t(wanted)))
        m_atEnd = true;
    return Status::success();
}

} // namespace Db::Detail
