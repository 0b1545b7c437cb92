#pragma once

// The inside of a data source, shared by its source files: the cursor
// (datasource.cpp), the writes (datasourceedits.cpp), the result
// (datasourceresult.cpp) and its members as they are read (datasourcepages.cpp).

#include "connection.h"
#include "datasource.h"
#include "datasourcerows.h"
#include "rowreader.h"

#include <QVarLengthArray>

#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Db {

namespace Detail {

constexpr int PageSize = RowReader::PageSize;
// At most this many rows keep their values read; older ones are read again
// when shown, so scrolling through a long list costs no more memory.
constexpr size_t CachedRows = 4 * PageSize;

Status noCurrentRow();
Status rowDeleted();
Status readOnly();

// A row of the result: one of its own (the record source's members) or one
// appended through the source, which stand last.
struct RowRef {
    bool inTail = false;
    int index = 0;
    // Stays the same while rows are read or appended before it.
    qint64 cacheKey() const { return inTail ? -1 - qint64(index) : qint64(index); }
};

// A row's values as read, valid while generation equals the source's.
struct CachedValues {
    QList<QVariant> values;
    quint64 generation = 0;
};

enum class Mode { Closed, Table, Keyset, Snapshot };

struct Origin {
    int table = -1;       // index into baseTables; -1: not a table column
    QString column;       // the column's name in its table
    bool key = false;     // numbered by the database: never written
    bool integer = false; // declared INTEGER: takes whole numbers only
};

} // namespace Detail

struct DataSource::Impl {
    using RowRef = Detail::RowRef;
    using Rows = Detail::Rows;
    using Mode = Detail::Mode;
    using Origin = Detail::Origin;

    DataSource *q;
    std::shared_ptr<Connection> connection;
    QMetaObject::Connection changeWatch;
    QMetaObject::Connection rollbackWatch;
    QVariantList parameters;

    // The result: what refresh() opens beside the old one and swaps in.
    Mode mode = Mode::Closed;
    QStringList fields;
    QList<Origin> origins;
    QStringList baseTables;
    std::vector<Statement> rowReaders; // per base table: its columns of one row, by rowid

    // Members: those of the record source (loaded so far) and own appends,
    // which stand after them, also while more members are still to be read.
    Rows front;
    Rows tail;
    // What reads the members; none once every one is read.
    std::unique_ptr<Detail::RowReader> reader;
    quint64 generation = 1;
    bool changeNoticePending = false;
    // Values of keyed rows, by RowRef::cacheKey; at most CachedRows, oldest
    // first in cachedRows.
    mutable std::unordered_map<qint64, Detail::CachedValues> cache;
    mutable std::deque<qint64> cachedRows;
    // Rows read by a write's release of the snapshot, for the views to learn of.
    int releasedFrom = -1;

    // The cursor.
    enum class Where { BeforeFirst, OnRow, AfterLast, Removed } where = Where::BeforeFirst;
    bool inTail = false;
    int index = 0; // the row, or for Removed the row that followed the removed one

    // The edit buffer.
    enum class EditMode { None, Edit, Add } editMode = EditMode::None;
    QList<QVariant> buffer;
    QList<bool> changed;
    struct SavedCursor {
        Where where;
        bool inTail;
        int index;
    } beforeAdd{Where::BeforeFirst, false, 0};

    std::vector<std::unique_ptr<Binding>> bindings;

    explicit Impl(DataSource *owner)
        : q(owner) {}

    bool complete() const { return !reader || reader->atEnd(); }
    int visibleCount() const { return int(front.size() + tail.size()); }
    int unifiedIndex() const { return inTail ? int(front.size()) + index : index; }

    std::optional<RowRef> currentRef() const {
        if (where != Where::OnRow)
            return std::nullopt;
        return RowRef{inTail, index};
    }
    std::optional<RowRef> refAt(int row) const {
        if (row < 0 || row >= visibleCount())
            return std::nullopt;
        if (size_t(row) < front.size())
            return RowRef{false, row};
        return RowRef{true, row - int(front.size())};
    }
    const Rows &rowsOf(RowRef ref) const { return ref.inTail ? tail : front; }
    QVarLengthArray<qint64, 2> keysOf(RowRef ref) {
        readRow(ref);
        QVarLengthArray<qint64, 2> keys;
        const Rows &rows = rowsOf(ref);
        for (int t = 0; t < rows.keysPerRow(); ++t)
            keys.append(rows.key(size_t(ref.index), t));
        return keys;
    }
    struct ResultState {
        Mode mode;
        QStringList fields;
        QList<Origin> origins;
        QStringList baseTables;
        std::vector<Statement> rowReaders;
        Rows front, tail;
        std::unique_ptr<Detail::RowReader> reader;
        Where where;
        bool inTail;
        int index;
    };
    // Moves the result out, leaving none (closed, no current row, no edit).
    ResultState takeResult();
    void putResult(ResultState &&result);

    void dropEdit() {
        editMode = EditMode::None;
        buffer.clear();
        changed.clear();
    }

    // The result: opening it, reading and writing its rows (datasourceresult.cpp).
    Status openConnection(const QString &path);
    // One parameter for each placeholder of the record source, or it fails.
    Status checkParameters(const QString &recordSource);
    // After a rollback: cached values may be gone, and own appends with them.
    void forgetRolledBack();
    void describeOrigins(const Statement &statement);
    Status prepareRowReaders();
    Status openStatement(const QString &recordSource);

    // The members as they are read (datasourcepages.cpp), each way of reading
    // by its own reader.
    Status openTable(const QString &table);
    Status openKeyset(const QString &keyed, const QString &keysOnly);
    // One-column DISTINCT lists in pages, other read-only results whole.
    Status openReadOnly(Statement &statement, const QString &sql);
    Status openSnapshot(Statement &statement);
    // Reads the next members; all of them when limit is 0.
    Status loadKeys(int limit);
    // Reads `limit` more of the last members, counting those between the
    // first time; all of them where the reader cannot.
    Status loadFromTheEnd(int limit);
    // The reader goes once every member is read, or a read failed.
    Status endRead(Status status);
    // Reads a row not yet read, from whichever side is nearer.
    void readRow(RowRef ref);
    // Reads the rest of a SELECT's keys at the first write on the connection,
    // so its reader no longer holds the log back (from inside that write).
    void releaseSnapshot();
    // The value as the column stores it: whole numbers for INTEGER columns.
    Result<QVariant> storedValue(int column, const QVariant &value) const;
    void cacheValues(RowRef ref, QList<QVariant> values) const;
    void dropCachedValues();
    // The stored values of a member row, read again when they may be stale.
    Result<QList<QVariant>> valuesOf(RowRef ref);
    Status insertBuffer();
    Status updateBuffer(const QVarLengthArray<qint64, 2> &rowids);

    // The cursor and the bound controls (datasource.cpp, datasourceedits.cpp).
    // keepChanged: controls the user changed while no row was current keep
    // their values, which then go into the row being added.
    void showCurrent(bool keepChanged = false);
    // Moves the cursor, with the rows loaded as far as the move needs.
    Status stepNext();
    Status stepPrevious();
    Status stepFirst();
    Status stepLast(bool fromAfterLast = false);
    void setCursor(Where newWhere, bool newInTail, int newIndex) {
        where = newWhere;
        inTail = newInTail;
        index = newIndex;
    }
};

} // namespace Db
