// The parts of a data source's result that are read a page at a time, and
// the bound on the values it keeps.
#include "datasourceimpl.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace db {

namespace detail {

KeysetReader::~KeysetReader() {
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}

} // namespace detail

using namespace detail;

Status DataSource::Impl::openKeyset(const QString &keyed) {
    auto reader = std::make_unique<KeysetReader>();
    // Without write-ahead logging an open read would keep the program's own
    // writes out, and inside a transaction a connection of its own would not
    // see what the transaction wrote: then every key is read at once, on the
    // shared connection.
    const bool paged =
        connection->usesWriteAheadLog() && sqlite3_get_autocommit(connection->handle());
    if (paged) {
        if (sqlite3_open_v2(QFile::encodeName(connection->path()).constData(), &reader->handle,
                            SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return connection->failure(sqlite3_errcode(reader->handle));
        sqlite3_busy_timeout(reader->handle, Connection::busyTimeout());
    }
    sqlite3 *handle = paged ? reader->handle : connection->handle();
    const QByteArray sql = keyed.toUtf8();
    int rc =
        sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &reader->statement, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < parameters.size(); ++i)
        rc = bindValue(reader->statement, i + 1, parameters.at(i));
    if (rc != SQLITE_OK)
        return connection->failure(rc);
    keysetReader = std::move(reader);
    mode = Mode::Keyset;
    complete = false;
    return loadKeysetPage(paged ? PageSize : 0);
}

// The next keys of a SELECT; all of them when limit is 0.
Status DataSource::Impl::loadKeysetPage(int limit) {
    if (complete || !keysetReader)
        return Status::success();
    sqlite3_stmt *keyset = keysetReader->statement;
    const int visible = int(fields.size());
    int loaded = 0;
    int rc = SQLITE_ROW;
    while ((limit == 0 || loaded < limit) && (rc = sqlite3_step(keyset)) == SQLITE_ROW) {
        Member member;
        for (int t = 0; t < baseTables.size(); ++t)
            member.rowids.append(sqlite3_column_int64(keyset, visible + t));
        // The first screen comes with the keys; the rest is read when shown.
        const bool firstScreen = front.size() < size_t(PageSize);
        if (firstScreen) {
            for (int c = 0; c < visible; ++c)
                member.values << columnValue(keyset, c);
            member.generation = generation;
        }
        front.push_back(std::move(member));
        if (firstScreen)
            cachedRows.push_back(int(front.size()) - 1);
        ++loaded;
    }
    if (rc == SQLITE_ROW)
        return Status::success(); // a page, and more to come
    // Done: the reader lets go of its snapshot.
    keysetReader.reset();
    complete = true;
    if (rc != SQLITE_DONE)
        return connection->failure(rc);
    return Status::success();
}

void DataSource::Impl::noteCached(const Member &member) const {
    const bool inFront =
        !front.empty() && &member >= front.data() && &member < front.data() + front.size();
    const int row =
        inFront ? int(&member - front.data()) : int(front.size() + size_t(&member - tail.data()));
    cachedRows.push_back(row);
    while (cachedRows.size() > CachedRows) {
        const size_t oldest = size_t(cachedRows.front());
        cachedRows.pop_front();
        const Member *gone = oldest < front.size()                 ? &front[oldest]
                             : oldest - front.size() < tail.size() ? &tail[oldest - front.size()]
                                                                   : nullptr;
        if (gone && gone != &member) {
            gone->values = QList<QVariant>();
            gone->generation = 0;
        }
    }
}

void DataSource::Impl::dropCachedValues() {
    if (mode == Mode::Snapshot)
        return; // a snapshot's values are all it has
    for (Member &member : front) {
        if (!member.values.isEmpty())
            member.values = QList<QVariant>();
    }
    for (Member &member : tail)
        member.values = QList<QVariant>();
    cachedRows.clear();
}

bool DataSource::Impl::usePages(const QString &statement) {
    static const QRegularExpression shape(
        uR"(^\s*SELECT\s+DISTINCT\s+([^\s,()]+)\s+FROM\s+([^\s,()]+)(?:\s+WHERE\s+(.*?))?\s*$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression other(uR"(\b(ORDER|GROUP|LIMIT|JOIN|UNION|HAVING)\b|\?)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(statement);
    if (fields.size() != 1 || !match.hasMatch() || other.match(statement).hasMatch())
        return false;
    const QString column = match.captured(1);
    const QString table = match.captured(2);
    const QString where = match.captured(3).trimmed();
    const QString condition = where.isEmpty() ? QString() : u"(%1) AND "_s.arg(where);
    // A column that leads an index is listed a value at a time, each found by
    // a seek: a list of a few values over many rows does not read every row.
    const QString index = leadingIndex(table, column.mid(column.lastIndexOf(u'.') + 1));
    const bool stepwise = !index.isEmpty();
    const QString from = stepwise
                             ? u"SELECT %1 FROM %2 INDEXED BY \"%3\" "_s.arg(column, table, index)
                             : u"SELECT DISTINCT %1 FROM %2 "_s.arg(column, table);
    const QString tail = u" ORDER BY %1 LIMIT %2"_s.arg(column).arg(stepwise ? 1 : PageSize);
    pages = DistinctPages{from + (where.isEmpty() ? QString() : u"WHERE "_s + where) + tail,
                          from + u"WHERE "_s + condition + column + u" > ?1"_s + tail,
                          from + u"WHERE "_s + condition + column + u" IS NOT NULL"_s + tail,
                          {},
                          stepwise};
    return true;
}

// An index of `table` whose first column is `column`, whole and in the
// column's own collation; empty when there is none.
QString DataSource::Impl::leadingIndex(const QString &table, const QString &column) const {
    Statement find;
    if (!find.prepare(*connection,
                      u"SELECT l.name FROM pragma_index_list(?1) AS l, pragma_index_xinfo(l.name) "
                      u"AS i WHERE i.seqno = 0 AND i.name = ?2 AND l.partial = 0 AND "
                      u"i.coll = 'BINARY' ORDER BY l.name LIMIT 1"_s) ||
        !find.bind({table, column}) || find.step() != SQLITE_ROW)
        return QString();
    const QString name = find.column(0).toString();
    return name.contains(u'"') ? QString() : name;
}

// The next page of a DISTINCT list; every page when limit is 0.
Status DataSource::Impl::loadPage(int limit) {
    if (pages->stepwise)
        return loadStepwisePage(limit);
    do {
        const bool first = front.empty();
        Statement page;
        const QString &sql = first                  ? pages->firstPage
                             : pages->last.isNull() ? pages->afterNull
                                                    : pages->nextPage;
        if (Status status = page.prepare(*connection, sql); !status)
            return status;
        if (!first && !pages->last.isNull())
            if (Status status = page.bind(1, pages->last); !status)
                return status;
        int loaded = 0;
        int rc;
        while ((rc = page.step()) == SQLITE_ROW) {
            Member member;
            member.values << page.column(0);
            pages->last = member.values.at(0);
            front.push_back(std::move(member));
            ++loaded;
        }
        if (rc != SQLITE_DONE)
            return connection->failure(rc);
        if (loaded < PageSize)
            complete = true;
    } while (limit == 0 && !complete);
    return Status::success();
}

// The same a value at a time, each the first one after the last read.
Status DataSource::Impl::loadStepwisePage(int limit) {
    Statement next;
    if (Status status = next.prepare(*connection, pages->nextPage); !status)
        return status;
    do {
        int loaded = 0;
        while (!complete && loaded < PageSize) {
            Statement once;
            const bool first = front.empty();
            Statement *step = &next;
            if (first || pages->last.isNull()) {
                if (Status status =
                        once.prepare(*connection, first ? pages->firstPage : pages->afterNull);
                    !status)
                    return status;
                step = &once;
            } else if (Status status = next.bind(1, pages->last); !status) {
                return status;
            }
            const int rc = step->step();
            if (rc == SQLITE_DONE) {
                complete = true;
                break;
            }
            if (rc != SQLITE_ROW)
                return connection->failure(rc);
            Member member;
            member.values << step->column(0);
            pages->last = member.values.at(0);
            front.push_back(std::move(member));
            (void)step->reset();
            ++loaded;
        }
    } while (limit == 0 && !complete);
    return Status::success();
}

} // namespace db
