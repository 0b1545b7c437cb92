#include "keysetpages.h"

#include "connection.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace Db::Detail {

namespace {

int prepareBound(sqlite3 *handle, const QByteArray &sql, const QVariantList &parameters,
                 sqlite3_stmt **statement) {
    int rc = sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), statement, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < parameters.size(); ++i)
        rc = bindValue(*statement, i + 1, parameters.at(i));
    return rc;
}

// How a statement finds its rows, a covering index said as the index it is.
QStringList planOf(sqlite3 *handle, const QByteArray &sql) {
    QStringList plan;
    sqlite3_stmt *explain = nullptr;
    if (sqlite3_prepare_v2(handle, "EXPLAIN QUERY PLAN " + sql, -1, &explain, nullptr) == SQLITE_OK)
        while (sqlite3_step(explain) == SQLITE_ROW)
            plan << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(explain, 3)))
                        .replace(u"COVERING INDEX"_s, u"INDEX"_s);
    sqlite3_finalize(explain);
    return plan;
}

} // namespace

KeysetPages::KeysetPages(Connection &connection, int visible, int tables)
    : m_connection(connection)
    , m_visible(visible)
    , m_tables(tables) {}

KeysetPages::~KeysetPages() {
    sqlite3_finalize(m_statement);
    sqlite3_close(m_handle);
}

Status KeysetPages::open(const QString &keyed, const QString &keysOnly,
                         const QVariantList &parameters) {
    // Without write-ahead logging an open read would keep the program's own
    // writes out, and inside a transaction a connection of its own would not
    // see what the transaction wrote: then every key is read at once, on the
    // shared connection.
    if (m_connection.usesWriteAheadLog() && sqlite3_get_autocommit(m_connection.handle())) {
        if (openForReading(m_connection.path(), Connection::busyTimeout(), &m_handle) != SQLITE_OK)
            return m_connection.failure(sqlite3_errcode(m_handle));
    }
    m_parameters = parameters;
    const int rc = prepareBound(paged() ? m_handle : m_connection.handle(), keyed.toUtf8(),
                                parameters, &m_statement);
    if (rc != SQLITE_OK)
        return m_connection.failure(rc);
    if (samePlan(keysOnly.toUtf8()))
        m_keysOnly = keysOnly.toUtf8();
    m_reversible = paged() && !m_keysOnly.isEmpty() && inKeyOrder();
    return Status::success();
}

// Whether the rows come from one table in its key order, read through the
// table itself, and the keys alone read backwards come the same way reversed.
bool KeysetPages::inKeyOrder() const {
    if (m_tables != 1)
        return false;
    const QStringList plan = planOf(m_handle, QByteArray(sqlite3_sql(m_statement)));
    static const QRegularExpression keyOrder(
        uR"(^(SCAN \S+|SEARCH \S+ USING INTEGER PRIMARY KEY \(rowid.*\))$)"_s);
    if (plan.size() != 1 || !keyOrder.match(plan.first()).hasMatch())
        return false;
    const QStringList backwards = planOf(m_handle, backwardsStatement(1, 0));
    return backwards.size() == 1 && !backwards.first().contains(u"TEMP B-TREE"_s) &&
           backwards.first().section(u' ', 0, 1) == plan.first().section(u' ', 0, 1);
}

// The members counted. A table's whole count is cheap (SQLite counts the
// entries of its smallest index), a count under a condition reads every row
// that meets it: a range of keys from a bound on, the common way to ask for
// every album, is counted as the whole less the few keys outside it.
QByteArray KeysetPages::countStatement() const {
    static const QRegularExpression keyBound(
        uR"(^SELECT\s+\S+\s+FROM\s+(\S+)\s+WHERE\s+([^\s<>=!()]+)\s*(>=|>|<=|<)\s*(-?\d+)\s*$)"_s);
    const QRegularExpressionMatch bound = keyBound.match(QString::fromUtf8(m_keysOnly));
    const QStringList plan = planOf(m_handle, QByteArray(sqlite3_sql(m_statement)));
    if (!bound.hasMatch() || plan.size() != 1 ||
        !plan.first().contains(u" USING INTEGER PRIMARY KEY "_s))
        return "SELECT count(*) FROM (" + m_keysOnly + ")";
    // A key is never NULL, so the rows outside are those that meet the
    // opposite comparison, said so that SQLite finds them by the key (it
    // reads NOT (k >= n) through a whole index).
    static const QHash<QString, QString> opposite{
        {u">="_s, u"<"_s}, {u">"_s, u"<="_s}, {u"<="_s, u">"_s}, {u"<"_s, u">="_s}};
    return u"SELECT (SELECT count(*) FROM %1) - (SELECT count(*) FROM %1 WHERE %2 %3 %4)"_s
        .arg(bound.captured(1), bound.captured(2), opposite.value(bound.captured(3)),
             bound.captured(4))
        .toUtf8();
}

QByteArray KeysetPages::backwardsStatement(int limit, size_t offset) const {
    // A statement that has an ORDER BY or a LIMIT of its own fails to prepare.
    return m_keysOnly + " ORDER BY 1 DESC LIMIT " + QByteArray::number(limit) + " OFFSET " +
           QByteArray::number(qulonglong(offset));
}

Status KeysetPages::fetchFromTheEnd(Rows &rows, int limit) {
    if (m_atEnd || rows.full())
        return Status::success();
    if (!rows.endKnown()) {
        sqlite3_stmt *count = nullptr;
        int rc = prepareBound(m_handle, countStatement(), m_parameters, &count);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(count);
        const qint64 members = rc == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
        sqlite3_finalize(count);
        if (rc != SQLITE_ROW)
            return m_connection.failure(rc);
        rows.setUnread(size_t(qMax<qint64>(0, members - qint64(rows.readFromStart()))));
        if (rows.full())
            return finish(SQLITE_DONE);
    }
    const int wanted = int(qMin<size_t>(size_t(qMax(1, limit)), rows.unread()));
    sqlite3_stmt *keys = nullptr;
    int rc =
        prepareBound(m_handle, backwardsStatement(wanted, rows.readFromEnd()), m_parameters, &keys);
    std::vector<qint64> read;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(keys)) == SQLITE_ROW)
            read.push_back(sqlite3_column_int64(keys, 0));
    sqlite3_finalize(keys);
    if (rc != SQLITE_DONE)
        return m_connection.failure(rc);
    (void)rows.takeFromTheEnd(std::move(read), size_t(wanted));
    return rows.full() ? finish(SQLITE_DONE) : Status::success();
}

// Whether the keys alone are found the way the whole rows are, so they come
// in the same order (a table read whole could be read through a smaller index).
// Not after a sort of their own: rows that tie could come out in another order
// once the sort spills, since the keys alone are smaller.
bool KeysetPages::samePlan(const QByteArray &keysOnly) const {
    sqlite3 *handle = sqlite3_db_handle(m_statement);
    const QStringList whole = planOf(handle, QByteArray(sqlite3_sql(m_statement)));
    for (const QString &step : whole)
        if (step.contains(u"TEMP B-TREE"_s))
            return false;
    return !whole.isEmpty() && whole == planOf(handle, keysOnly);
}

Status KeysetPages::fetch(Rows &rows, int limit) {
    if (m_atEnd)
        return Status::success();
    if (limit == 0 && !m_keysOnly.isEmpty())
        return fetchRemainingKeys(rows);
    int read = 0;
    int rc = SQLITE_ROW;
    QVarLengthArray<qint64, 2> keys(m_tables);
    while ((limit == 0 || read < limit) && !rows.full() &&
           (rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
        for (int t = 0; t < m_tables; ++t)
            keys[t] = sqlite3_column_int64(m_statement, m_visible + t);
        rows.appendKeys(keys.constData());
        // The first screen comes with the keys; the rest is read when shown.
        if (m_firstScreen && rows.readFromStart() <= size_t(PageSize)) {
            QList<QVariant> values;
            for (int c = 0; c < m_visible; ++c)
                values << columnValue(m_statement, c);
            m_firstScreen(int(rows.readFromStart()) - 1, std::move(values));
        }
        ++read;
    }
    if (rows.full())
        return finish(SQLITE_DONE); // the rest was read from the end
    if (rc == SQLITE_ROW)
        return Status::success(); // a page, and more to come
    return finish(rc);
}

// The keys alone, passing over the rows read already.
Status KeysetPages::fetchRemainingKeys(Rows &rows) {
    sqlite3_stmt *keys = nullptr;
    int rc = prepareBound(sqlite3_db_handle(m_statement), m_keysOnly, m_parameters, &keys);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(keys);
        m_keysOnly.clear(); // the whole statement then reads them
        return fetch(rows, 0);
    }
    const size_t known = rows.readFromStart();
    size_t passed = 0;
    QVarLengthArray<qint64, 2> row(m_tables);
    while (!rows.full() && (rc = sqlite3_step(keys)) == SQLITE_ROW) {
        if (passed++ < known)
            continue;
        for (int t = 0; t < m_tables; ++t)
            row[t] = sqlite3_column_int64(keys, t);
        rows.appendKeys(row.constData());
    }
    sqlite3_finalize(keys);
    return finish(rows.full() ? SQLITE_DONE : rc);
}

// Done: the reader lets go of its snapshot.
Status KeysetPages::finish(int resultCode) {
    m_atEnd = true;
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    sqlite3_close(m_handle);
    m_handle = nullptr;
    if (resultCode != SQLITE_DONE)
        return m_connection.failure(resultCode);
    return Status::success();
}

} // namespace Db::Detail
