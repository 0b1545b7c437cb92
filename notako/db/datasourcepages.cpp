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

Status DataSource::Impl::openKeyset(const QString &keyed, const QString &keysOnly) {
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
    reader->keysOnly = keysOnly.toUtf8();
    keysetReader = std::move(reader);
    mode = Mode::Keyset;
    complete = false;
    return loadKeysetPage(paged ? PageSize : 0);
}

// The next keys of a SELECT; all of them when limit is 0.
Status DataSource::Impl::loadKeysetPage(int limit) {
    if (complete || !keysetReader)
        return Status::success();
    if (limit == 0 && !keysetReader->keysOnly.isEmpty())
        return loadRemainingKeys();
    sqlite3_stmt *keyset = keysetReader->statement;
    const int visible = int(fields.size());
    int loaded = 0;
    int rc = SQLITE_ROW;
    QVarLengthArray<qint64, 2> keys(baseTables.size());
    while ((limit == 0 || loaded < limit) && (rc = sqlite3_step(keyset)) == SQLITE_ROW) {
        for (int t = 0; t < baseTables.size(); ++t)
            keys[t] = sqlite3_column_int64(keyset, visible + t);
        front.appendKeys(keys.constData());
        // The first screen comes with the keys; the rest is read when shown.
        if (front.size() <= size_t(PageSize)) {
            QList<QVariant> values;
            for (int c = 0; c < visible; ++c)
                values << columnValue(keyset, c);
            cacheValues(RowRef{false, int(front.size()) - 1}, std::move(values));
        }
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

// The rest of a SELECT's keys, by the statement that yields the keys alone:
// it runs on the reader's open snapshot and passes over the rows read already.
Status DataSource::Impl::loadRemainingKeys() {
    sqlite3 *handle = sqlite3_db_handle(keysetReader->statement);
    sqlite3_stmt *keys = nullptr;
    int rc = sqlite3_prepare_v2(handle, keysetReader->keysOnly.constData(),
                                int(keysetReader->keysOnly.size()), &keys, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < parameters.size(); ++i)
        rc = bindValue(keys, i + 1, parameters.at(i));
    if (rc != SQLITE_OK) {
        sqlite3_finalize(keys);
        keysetReader->keysOnly.clear(); // the whole statement then reads them
        return loadKeysetPage(0);
    }
    const size_t known = front.size();
    size_t passed = 0;
    QVarLengthArray<qint64, 2> row(baseTables.size());
    while ((rc = sqlite3_step(keys)) == SQLITE_ROW) {
        if (passed++ < known)
            continue;
        for (int t = 0; t < baseTables.size(); ++t)
            row[t] = sqlite3_column_int64(keys, t);
        front.appendKeys(row.constData());
    }
    sqlite3_finalize(keys);
    // Done: the reader lets go of its snapshot.
    keysetReader.reset();
    complete = true;
    if (rc != SQLITE_DONE)
        return connection->failure(rc);
    return Status::success();
}

void DataSource::Impl::releaseSnapshot() {
    if (!keysetReader || complete)
        return;
    const int before = int(front.size());
    (void)loadKeysetPage(0);
    if (releasedFrom < 0 && int(front.size()) > before) {
        releasedFrom = before;
        // The views learn of the rows once the write is done.
        QMetaObject::invokeMethod(
            q,
            [this] {
                const int first = releasedFrom;
                releasedFrom = -1;
                if (first >= 0 && first < int(front.size()))
                    emit q->rowsAppended(first, int(front.size()) - 1);
            },
            Qt::QueuedConnection);
    }
}

void DataSource::Impl::cacheValues(RowRef ref, QList<QVariant> values) const {
    const qint64 key = ref.cacheKey();
    auto [it, added] = cache.insert_or_assign(key, CachedValues{std::move(values), generation});
    (void)it;
    if (added)
        cachedRows.push_back(key);
    while (cachedRows.size() > CachedRows) {
        const qint64 oldest = cachedRows.front();
        cachedRows.pop_front();
        if (oldest != key)
            cache.erase(oldest);
    }
}

void DataSource::Impl::dropCachedValues() {
    cache.clear();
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
            pages->last = page.column(0);
            front.appendValues({pages->last});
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
            pages->last = step->column(0);
            front.appendValues({pages->last});
            (void)step->reset();
            ++loaded;
        }
    } while (limit == 0 && !complete);
    return Status::success();
}

} // namespace db
