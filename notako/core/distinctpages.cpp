/*
 * Turns a plain one-column DISTINCT query into a run of small queries, each starting after the
 * last value read. forStatement() checks the text's shape, looks for a usable index and builds
 * three statements; fetch() chooses among them by whether the rows are still empty and whether the
 * last value was null. With an index each query gives one value, otherwise up to PageSize. A
 * caller must pass the same rows to each call, since their emptiness marks the start of the list.
 */
#include "distinctpages.h"

#include "connection.h"

#include <QRegularExpression>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Db::Detail {

namespace {

// An index of `table` whose first column is `column`, whole and in the
// column's own collation; empty when there is none.
QString leadingIndex(Connection &connection, const QString &table, const QString &column) {
    // SQLite refuses a statement whose INDEXED BY names an index it cannot use, so partial indexes
    // and other collations are left out here.
    Statement find;
    if (!find.prepare(connection,
                      u"SELECT l.name FROM pragma_index_list(?1) AS l, pragma_index_xinfo(l.name) "
                      u"AS i WHERE i.seqno = 0 AND i.name = ?2 AND l.partial = 0 AND "
                      u"i.coll = 'BINARY' ORDER BY l.name LIMIT 1"_s) ||
        !find.bind({table, column}) || find.step() != SQLITE_ROW)
        return QString();
    const QString name = find.column(0).toString();
    // The name is put between double quotes later; one that holds a quote counts as no index.
    return name.contains(u'"') ? QString() : name;
}

} // namespace

std::unique_ptr<DistinctPages> DistinctPages::forStatement(Connection &connection,
                                                           const QString &statement) {
    static const QRegularExpression shape(
        uR"(^\s*SELECT\s+DISTINCT\s+([^\s,()]+)\s+FROM\s+([^\s,()]+)(?:\s+WHERE\s+(.*?))?\s*$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Searched for in the whole text, literals included, so WHERE kind = 'LIMIT' also gives null.
    // A parameter is refused because the pages bind their own ?1.
    static const QRegularExpression other(uR"(\b(ORDER|GROUP|LIMIT|JOIN|UNION|HAVING)\b|\?)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(statement);
    if (!match.hasMatch() || other.match(statement).hasMatch())
        return nullptr;
    const QString column = match.captured(1);
    const QString table = match.captured(2);
    const QString where = match.captured(3).trimmed();
    // Without the brackets, a = 1 OR b = 2 would let rows past the AND that follows.
    const QString condition = where.isEmpty() ? QString() : u"(%1) AND "_s.arg(where);
    const QString index = leadingIndex(connection, table, column.mid(column.lastIndexOf(u'.') + 1));
    std::unique_ptr<DistinctPages> pages(new DistinctPages(connection));
    pages->m_stepwise = !index.isEmpty();
    // The stepwise form needs no DISTINCT: LIMIT 1 and a strict > step over duplicates.
    const QString from = pages->m_stepwise
                             ? u"SELECT %1 FROM %2 INDEXED BY \"%3\" "_s.arg(column, table, index)
                             : u"SELECT DISTINCT %1 FROM %2 "_s.arg(column, table);
    const QString tail =
        u" ORDER BY %1 LIMIT %2"_s.arg(column).arg(pages->m_stepwise ? 1 : PageSize);
    pages->m_firstPage = from + (where.isEmpty() ? QString() : u"WHERE "_s + where) + tail;
    pages->m_nextPage = from + u"WHERE "_s + condition + column + u" > ?1"_s + tail;
    // Nulls sort first in SQLite and no value compares as > NULL, so the step past a null needs
    // its own condition.
    pages->m_afterNull = from + u"WHERE "_s + condition + column + u" IS NOT NULL"_s + tail;
    return pages;
}

Status DistinctPages::fetch(Rows &rows, int limit) {
    if (m_atEnd)
        return Status::success();
    if (m_stepwise)
        return fetchStepwise(rows, limit);
    // A limit of 0 reads to the end; with any other value one page is read, whatever the number.
    do {
        const bool first = rows.empty();
        Statement page;
        const QString &sql = first ? m_firstPage : m_last.isNull() ? m_afterNull : m_nextPage;
        if (Status status = page.prepare(m_connection, sql); !status)
            return status;
        if (!first && !m_last.isNull())
            if (Status status = page.bind(1, m_last); !status)
                return status;
        int read = 0;
        int rc;
        while ((rc = page.step()) == SQLITE_ROW) {
            m_last = page.column(0);
            rows.appendValues({m_last});
            ++read;
        }
        if (rc != SQLITE_DONE)
            return m_connection.failure(rc);
        // A full page may still be the last; the next fetch then reads none and ends the list.
        if (read < PageSize)
            m_atEnd = true;
    } while (limit == 0 && !m_atEnd);
    return Status::success();
}

// The same a value at a time, each the first one after the last read.
Status DistinctPages::fetchStepwise(Rows &rows, int limit) {
    Statement next;
    if (Status status = next.prepare(m_connection, m_nextPage); !status)
        return status;
    do {
        int read = 0;
        while (!m_atEnd && read < PageSize) {
            Statement once;
            const bool first = rows.empty();
            Statement *step = &next;
            if (first || m_last.isNull()) {
                if (Status status = once.prepare(m_connection, first ? m_firstPage : m_afterNull);
                    !status)
                    return status;
                step = &once;
            } else if (Status status = next.bind(1, m_last); !status) {
                return status;
            }
            const int rc = step->step();
            if (rc == SQLITE_DONE) {
                m_atEnd = true;
                break;
            }
            if (rc != SQLITE_ROW)
                return m_connection.failure(rc);
            // The value is taken before the reset ends the row, and the reset must precede the
            // next bind, which SQLite refuses on a running statement.
            m_last = step->column(0);
            rows.appendValues({m_last});
            (void)step->reset();
            ++read;
        }
    } while (limit == 0 && !m_atEnd);
    return Status::success();
}

} // namespace Db::Detail
