// The members of a data source's result as they are read, and the bound on
// the values it keeps.
#include "datasourceimpl.h"

#include "distinctpages.h"
#include "keysetpages.h"
#include "snapshotrows.h"
#include "tablekeys.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Db {

using namespace Detail;

Status DataSource::Impl::openTable(const QString &table) {
    Statement probe;
    if (Status status = probe.prepare(
            *connection, u"SELECT * FROM %1 LIMIT 0"_s.arg(quoteIdentifier(table.trimmed())));
        !status)
        return status;
    for (int i = 0; i < probe.columnCount(); ++i)
        fields << QString::fromUtf8(sqlite3_column_name(probe.handle(), i));
    describeOrigins(probe);
    if (Status status = prepareRowReaders(); !status)
        return status;
    auto keys = std::make_unique<TableKeys>(*connection, baseTables.at(0));
    if (Status status = keys->open(); !status)
        return status;
    reader = std::move(keys);
    front.reset(1);
    tail.reset(1);
    mode = Mode::Table;
    return loadKeys(PageSize);
}

Status DataSource::Impl::openKeyset(const QString &keyed, const QString &keysOnly) {
    auto keys =
        std::make_unique<KeysetPages>(*connection, int(fields.size()), int(baseTables.size()));
    if (Status status = keys->open(keyed, keysOnly, parameters); !status)
        return status;
    keys->setFirstScreen([this](int row, QList<QVariant> values) {
        cacheValues(RowRef{false, row}, std::move(values));
    });
    const bool paged = keys->paged();
    reader = std::move(keys);
    mode = Mode::Keyset;
    return loadKeys(paged ? PageSize : 0);
}

Status DataSource::Impl::openSnapshot(Statement &statement) {
    baseTables.clear(); // nothing to write back to, nothing to watch
    for (Origin &origin : origins)
        origin = Origin{};
    front.reset(0);
    tail.reset(0);
    if (Status status = statement.bind(parameters); !status)
        return status;
    reader = std::make_unique<SnapshotRows>(std::move(statement), int(fields.size()));
    mode = Mode::Snapshot;
    return loadKeys(0);
}

// One-column DISTINCT lists are read in pages; other read-only results whole.
Status DataSource::Impl::openReadOnly(Statement &statement, const QString &sql) {
    std::unique_ptr<DistinctPages> pages =
        fields.size() == 1 ? DistinctPages::forStatement(*connection, sql) : nullptr;
    if (!pages)
        return openSnapshot(statement);
    baseTables.clear();
    for (Origin &origin : origins)
        origin = Origin{};
    front.reset(0);
    tail.reset(0);
    reader = std::move(pages);
    mode = Mode::Snapshot;
    return loadKeys(PageSize);
}

// Loads the next members; all of them when limit is 0. The reader goes once
// it has read the last.
Status DataSource::Impl::loadKeys(int limit) {
    if (!reader)
        return Status::success();
    Status status = reader->fetch(front, limit);
    return endRead(status);
}

// The last members, and how many lie between; all of them from the start
// where the reader cannot read from the end.
Status DataSource::Impl::loadFromTheEnd(int limit) {
    if (!reader || !reader->readsFromTheEnd())
        return loadKeys(0);
    Status status = reader->fetchFromTheEnd(front, limit);
    return endRead(status);
}

Status DataSource::Impl::endRead(Status status) {
    if (!status || reader->atEnd() || front.full()) {
        // Rows counted but not found were deleted by others meanwhile.
        front.markUnreadGone();
        reader.reset(); // a failed read ends the result where it stands
    }
    return status;
}

// A row between those read from the start and from the end, read from the
// nearer side.
void DataSource::Impl::readRow(RowRef ref) {
    if (ref.inTail)
        return;
    const size_t row = size_t(ref.index);
    while (front.isUnread(row) && reader) {
        const size_t unread = front.unread();
        const size_t fromStart = row - front.readFromStart();
        const size_t fromEnd = front.readFromStart() + unread - 1 - row;
        const int page =
            int(qMin<size_t>(qMin(fromStart, fromEnd), size_t(INT_MAX / 2))) + PageSize;
        (void)(fromEnd < fromStart && reader->readsFromTheEnd() ? loadFromTheEnd(page)
                                                                : loadKeys(page));
        if (front.unread() == unread)
            break; // nothing more to be had
    }
    if (front.isUnread(row))
        front.markUnreadGone();
}

void DataSource::Impl::releaseSnapshot() {
    if (!reader || !reader->holdsSnapshot())
        return;
    const int before = int(front.size());
    (void)loadKeys(0);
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
    if (cache.insert_or_assign(key, CachedValues{std::move(values), generation}).second)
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

} // namespace Db
