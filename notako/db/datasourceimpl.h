#pragma once

// The inside of a data source, shared by its two source files.

#include "connection.h"
#include "datasource.h"

#include <QVarLengthArray>

#include <deque>
#include <optional>
#include <vector>

namespace db {

namespace detail {

// A table source reads its keys this many at a time; a SELECT keeps the values
// of this many first rows with its keys.
constexpr int PageSize = 256;
// At most this many rows keep their values read; older ones are read again
// when shown, so scrolling through a long list costs no more memory.
constexpr size_t CachedRows = 4 * PageSize;

Status noCurrentRow();
Status rowDeleted();
Status readOnly();

struct Member {
    QVarLengthArray<qint64, 2> rowids; // one per base table; empty for read-only results
    mutable QList<QVariant> values;
    mutable quint64 generation = 0; // values are valid while this equals the source's
};

enum class Mode { Closed, Table, Keyset, Snapshot };

struct Origin {
    int table = -1;       // index into baseTables; -1: not a table column
    QString column;       // the column's name in its table
    bool key = false;     // numbered by the database: never written
    bool integer = false; // declared INTEGER: takes whole numbers only
};

// The keys of a SELECT, read a page at a time as they are shown. Its statement
// runs on a read-only connection of its own, whose snapshot fixes the result's
// membership at the refresh and never holds back a write of the program's.
struct KeysetReader {
    sqlite3 *handle = nullptr;
    sqlite3_stmt *statement = nullptr;
    KeysetReader() = default;
    KeysetReader(const KeysetReader &) = delete;
    KeysetReader &operator=(const KeysetReader &) = delete;
    ~KeysetReader();
};

// A one-column DISTINCT list, read a page at a time in the column's order.
// Through an index that leads with the column, each statement gives one value
// (a seek); otherwise a page of them.
struct DistinctPages {
    QString firstPage; // the statement for the first page (or value)
    QString nextPage;  // the same, for the values after ?1
    QString afterNull; // the same, after a first page that ended on no value
    QVariant last;     // the last value read
    bool stepwise = false;
};

} // namespace detail

struct DataSource::Impl {
    using Member = detail::Member;
    using Mode = detail::Mode;
    using Origin = detail::Origin;
    using DistinctPages = detail::DistinctPages;
    using KeysetReader = detail::KeysetReader;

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

    // Members: those of the record source (loaded so far) and own appends.
    std::vector<Member> front;
    std::vector<Member> tail;
    bool complete = true;
    qint64 lastLoadedRowid = 0; // table sources load by rowid up to the maximum at refresh
    qint64 maxRowidAtRefresh = 0;
    std::optional<DistinctPages> pages;
    std::unique_ptr<KeysetReader> keysetReader;
    quint64 generation = 1;
    bool changeNoticePending = false;
    // Rows whose values are kept, oldest first (indexes into front, then tail).
    mutable std::deque<int> cachedRows;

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

    int visibleCount() const { return int(front.size() + (complete ? tail.size() : 0)); }
    int unifiedIndex() const { return inTail ? int(front.size()) + index : index; }

    const Member *currentMember() const {
        if (where != Where::OnRow)
            return nullptr;
        return inTail ? &tail[size_t(index)] : &front[size_t(index)];
    }
    const Member *memberAt(int row) const {
        if (row < 0)
            return nullptr;
        if (size_t(row) < front.size())
            return &front[size_t(row)];
        const size_t t = size_t(row) - front.size();
        return complete && t < tail.size() ? &tail[t] : nullptr;
    }
    struct ResultState {
        Mode mode;
        QStringList fields;
        QList<Origin> origins;
        QStringList baseTables;
        std::vector<Statement> rowReaders;
        std::vector<Member> front, tail;
        bool complete;
        qint64 lastLoadedRowid, maxRowidAtRefresh;
        std::optional<DistinctPages> pages;
        std::unique_ptr<KeysetReader> keysetReader;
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
    Status openTable(const QString &table);
    // Loads the next keys of a table source; all of them when limit is 0.
    Status loadKeys(int limit);
    Status openStatement(const QString &recordSource);
    Status openSnapshot(Statement &statement);
    Status openKeyset(const QString &keyed);
    Status loadKeysetPage(int limit);
    // A one-column DISTINCT statement over one table is read in pages.
    bool usePages(const QString &statement);
    QString leadingIndex(const QString &table, const QString &column) const;
    Status loadPage(int limit);
    Status loadStepwisePage(int limit);
    // The value as the column stores it: whole numbers for INTEGER columns.
    Result<QVariant> storedValue(int column, const QVariant &value) const;
    void noteCached(const Member &member) const;
    void dropCachedValues();
    // The stored values of a member row, read again when they may be stale.
    Result<QList<QVariant>> valuesOf(const Member &member) const;
    Status insertBuffer();
    Status updateBuffer(const Member &member);

    // The cursor and the bound controls (datasource.cpp).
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

} // namespace db
