/*
 * Presents an SQLite query result as a numbered list of rows with a cursor and an edit buffer for
 * one row. refresh() opens the record source in one of three modes, and the members then hold
 * rowids or copied values. Values are read by rowid when asked for and cached under a generation
 * number, which a change to a watched table raises. The move methods run through moveWith(), which
 * stores pending edits before the cursor leaves the row, then refreshes the bound controls and
 * tells the views. Edits travel from changed controls through setField() into the buffer, and from
 * there update() writes them as an INSERT or UPDATE.
 */
#include "datasource.h"

#include "connection.h"
#include "jetsql.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Both the number of keys a table source loads per step and the number of keyset rows whose values
// are kept from the opening query.
constexpr int PageSize = 256;

Status noCurrentRow() {
    return Status::failure(Status::Kind::NoCurrentRow, u"カレント レコードがありません。"_s);
}

Status rowDeleted() {
    return Status::failure(Status::Kind::RowDeleted, u"レコードは削除されています。"_s);
}

Status readOnly() {
    return Status::failure(Status::Kind::ReadOnly, u"このレコードセットは更新できません。"_s);
}

// A bare table name rather than a statement.
bool isTableName(const QString &source) {
    static const QRegularExpression select(u"^\\s*SELECT\\b"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // Whatever does not begin with the word SELECT counts as a table name, so "SELECTED" is one. A
    // blank source is not, and refresh() passes it to openStatement().
    return !source.trimmed().isEmpty() && !select.match(source).hasMatch();
}

// Rows of such a statement can stand for several table rows at once, so no single rowid could read
// or write them; openStatement() makes them a snapshot.
bool isDistinctOrGrouped(const QString &statement) {
    static const QRegularExpression distinct(u"^\\s*SELECT\\s+DISTINCT\\b"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression groupBy(u"\\bGROUP\\s+BY\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return distinct.match(statement).hasMatch() || groupBy.match(statement).hasMatch();
}

// Position of the FROM that ends the select list: outside quotes and brackets.
int topLevelFrom(const QString &statement) {
    // In "SELECT (SELECT max(a) FROM t), b FROM u" the first FROM stands at depth 1 and is passed
    // over; the second, at depth 0, is the one returned.
    int depth = 0;
    QChar quote;
    for (int i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        // Inside quotes nothing but the closing character counts. A doubled quote as in 'it''s'
        // closes and reopens at once, which leaves the scan in the right state.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && statement.mid(i, 4).compare(u"FROM"_s, Qt::CaseInsensitive) == 0 &&
                   (i == 0 || !statement.at(i - 1).isLetterOrNumber()) &&
                   (i + 4 >= statement.size() || !statement.at(i + 4).isLetterOrNumber())) {
            // The neighbours on both sides were checked, so a word that merely contains the four
            // letters, such as FROMAGE, does not end the list.
            return i;
        }
    }
    return -1;
}

// One row of the result. The values are a cache that valuesOf() fills through a const reference,
// hence the mutable fields.
struct Member {
    QVarLengthArray<qint64, 2> rowids; // one per base table; empty for read-only results
    mutable QList<QVariant> values;
    // Starts at 0 while the source's count starts at 1 and grows, so a member made without values
    // is stale until valuesOf() reads it.
    mutable quint64 generation = 0; // values are valid while this equals the source's
};

// Table loads rowids page by page; Keyset has the rowids of its whole result from the opening
// query; Snapshot has copied values without rowids and cannot be written.
enum class Mode { Closed, Table, Keyset, Snapshot };

// Where a field is stored, and so where an edit of it goes. setField() refuses a field whose
// origin has no table or is a key.
struct Origin {
    int table = -1;   // index into baseTables; -1: not a table column
    QString column;   // the column's name in its table
    bool key = false; // numbered by the database: never written
};

} // namespace

// Row numbers run through front first and then through tail, while the cursor is kept as a segment
// and an index within it. Loading more of front therefore does not disturb a cursor that stands in
// tail.
struct DataSource::Impl {
    DataSource *q;
    std::shared_ptr<Connection> connection;
    QMetaObject::Connection changeWatch;
    // Kept across clearResult(), so a refresh binds the same values again. They go to statements;
    // a table source takes none.
    QVariantList parameters;

    Mode mode = Mode::Closed;
    QStringList fields;
    // Parallel to fields: origins.at(i) describes fields.at(i).
    QList<Origin> origins;
    QStringList baseTables;
    std::vector<Statement> rowReaders; // per base table: its columns of one row, by rowid

    // Members: those of the record source (loaded so far) and own appends.
    std::vector<Member> front;
    std::vector<Member> tail;
    // False while a table source still has keys to load. Until then the tail rows are left out of
    // the row count, because their numbers would shift with each page.
    bool complete = true;
    qint64 lastLoadedRowid = 0; // table sources load by rowid up to the maximum at refresh
    // Fixed before the first page. Rows appended above it while paging goes on belong to tail and
    // must not be loaded into front a second time.
    qint64 maxRowidAtRefresh = 0;
    quint64 generation = 1;
    bool changeNoticePending = false;

    // The cursor.
    enum class Where { BeforeFirst, OnRow, AfterLast, Removed } where = Where::BeforeFirst;
    bool inTail = false;
    int index = 0; // the row, or for Removed the row that followed the removed one

    // The edit buffer.
    enum class EditMode { None, Edit, Add } editMode = EditMode::None;
    // One value per field, laid out like fields. In an edit it begins as the stored row, in an add
    // as null values.
    QList<QVariant> buffer;
    // Marks the fields that were set; the INSERT and UPDATE name these alone, so untouched columns
    // keep their stored or default values.
    QList<bool> changed;
    struct SavedCursor {
        Where where;
        bool inTail;
        int index;
    } beforeAdd{Where::BeforeFirst, false, 0};

    std::vector<std::unique_ptr<Binding>> bindings;

    explicit Impl(DataSource *owner)
        : q(owner) {}

    // With 256 of 300 keys loaded and one own append this gives 256; once the rest is loaded it
    // gives 301.
    int visibleCount() const { return int(front.size() + (complete ? tail.size() : 0)); }
    // With 300 rows in front, index 2 of tail is row 302.
    int unifiedIndex() const { return inTail ? int(front.size()) + index : index; }
    // Null unless the cursor is on a row. The pointer goes into a vector, so it must not be used
    // after a row has been added to or erased from that segment.
    const Member *currentMember() const {
        if (where != Where::OnRow)
            return nullptr;
        return inTail ? &tail[size_t(index)] : &front[size_t(index)];
    }
    // Turns a row number back into a member: with 300 rows in front, row 302 is tail index 2.
    // Gives null for tail rows while keys are still to be loaded.
    const Member *memberAt(int row) const {
        if (row < 0)
            return nullptr;
        if (size_t(row) < front.size())
            return &front[size_t(row)];
        const size_t t = size_t(row) - front.size();
        return complete && t < tail.size() ? &tail[t] : nullptr;
    }

    // Drops the result and any edit but keeps the connection, the parameters and the bindings, so
    // refresh() can open again straight after it. It also cleans up after an opening that failed
    // halfway.
    void clearResult() {
        mode = Mode::Closed;
        fields.clear();
        origins.clear();
        baseTables.clear();
        rowReaders.clear();
        front.clear();
        tail.clear();
        complete = true;
        where = Where::BeforeFirst;
        inTail = false;
        index = 0;
        dropEdit();
        ++generation;
    }

    // Leaves the cursor alone; whoever ends an add with it puts beforeAdd back as well.
    void dropEdit() {
        editMode = EditMode::None;
        buffer.clear();
        changed.clear();
    }

    Status openConnection(const QString &path) {
        // The same file under another spelling of its path keeps the connection and its change
        // watch.
        if (connection && connection->path() == QFileInfo(path).absoluteFilePath())
            return Status::success();
        // The watch belongs to the old connection, which others may still hold; left in place it
        // would go on raising this source's generation.
        QObject::disconnect(changeWatch);
        Status status;
        connection = Connection::open(path, &status);
        if (!connection)
            return status;
        // Called from inside a statement's step: only mark the cached values
        // stale here, and tell the views once the statement is done.
        changeWatch = QObject::connect(connection.get(), &Connection::tableChanged, q,
                                       [this](const QString &table) {
                                           // A snapshot has no base tables, so changes leave it as
                                           // it was when opened.
                                           if (!baseTables.contains(table))
                                               return;
                                           ++generation;
                                           // While one notice is queued, further changes merely
                                           // raise the generation. A run of changes thus ends in a
                                           // single valuesChanged() when the event loop gets to
                                           // it.
                                           if (!changeNoticePending) {
                                               changeNoticePending = true;
                                               QMetaObject::invokeMethod(
                                                   q,
                                                   [this] {
                                                       // Cleared before the signal, so a change made by a
                                                       // receiver queues a notice of its own.
                                                       changeNoticePending = false;
                                                       emit q->valuesChanged();
                                                   },
                                                   Qt::QueuedConnection);
                                           }
                                       });
        return Status::success();
    }

    // Asks SQLite for the table and column behind each field, whatever its alias. Tables are
    // numbered as they first appear: the fields b.x, a.y, b.z give the base tables b, a and the
    // origins 0, 1, 0. An expression has no table and keeps the default origin.
    void describeOrigins(const Statement &statement) {
        sqlite3_stmt *stmt = statement.handle();
        for (int i = 0; i < fields.size(); ++i) {
            Origin origin;
            const char *table = sqlite3_column_table_name(stmt, i);
            const char *column = sqlite3_column_origin_name(stmt, i);
            if (table && column) {
                const QString tableName = QString::fromUtf8(table);
                origin.column = QString::fromUtf8(column);
                origin.table = int(baseTables.indexOf(tableName));
                if (origin.table < 0) {
                    baseTables << tableName;
                    origin.table = int(baseTables.size() - 1);
                }
                int primaryKey = 0;
                int autoIncrement = 0;
                sqlite3_table_column_metadata(connection->handle(), nullptr, table, column, nullptr,
                                              nullptr, nullptr, &primaryKey, &autoIncrement);
                // Both conditions are needed: a primary key without AUTOINCREMENT stays writable.
                origin.key = primaryKey && autoIncrement;
            }
            origins << origin;
        }
    }

    // Needs describeOrigins() first. Each reader selects its table's columns in field order, which
    // valuesOf() relies on to put them back: for the fields a.x, b.y, a.z, reader 0 selects x, z
    // and reader 1 selects y.
    Status prepareRowReaders() {
        rowReaders.clear();
        for (int t = 0; t < baseTables.size(); ++t) {
            QStringList columns;
            for (const Origin &origin : std::as_const(origins))
                if (origin.table == t)
                    columns << quoteIdentifier(origin.column);
            Statement reader;
            if (Status status = reader.prepare(
                    *connection, u"SELECT %1 FROM %2 WHERE rowid = ?1"_s.arg(
                                     columns.join(u','), quoteIdentifier(baseTables.at(t))));
                !status)
                return status;
            rowReaders.push_back(std::move(reader));
        }
        return Status::success();
    }

    Status openTable(const QString &table) {
        Statement probe;
        // LIMIT 0 gives the column names and origins without reading a row.
        if (Status status = probe.prepare(
                *connection, u"SELECT * FROM %1 LIMIT 0"_s.arg(quoteIdentifier(table.trimmed())));
            !status)
            return status;
        for (int i = 0; i < probe.columnCount(); ++i)
            fields << QString::fromUtf8(sqlite3_column_name(probe.handle(), i));
        describeOrigins(probe);
        if (Status status = prepareRowReaders(); !status)
            return status;
        Statement maxRowid;
        if (Status status = maxRowid.prepare(
                *connection,
                u"SELECT coalesce(max(rowid), 0) FROM %1"_s.arg(quoteIdentifier(baseTables.at(0))));
            !status)
            return status;
        // Thanks to coalesce an empty table gives a row too, with 0. The key range is then empty,
        // and the first loadKeys() finds the source complete.
        if (maxRowid.step() != SQLITE_ROW)
            return connection->failure(sqlite3_errcode(connection->handle()));
        maxRowidAtRefresh = maxRowid.columnInt64(0);
        lastLoadedRowid = 0;
        complete = false;
        mode = Mode::Table;
        return loadKeys(PageSize);
    }

    // Loads the next keys of a table source; all of them when limit is 0.
    Status loadKeys(int limit) {
        // Also the way out for keysets and snapshots, which are complete from the start, so
        // callers need not ask for the mode.
        if (complete)
            return Status::success();
        Statement keys;
        QString sql = u"SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid"_s.arg(
            quoteIdentifier(baseTables.at(0)));
        if (limit > 0)
            sql += u" LIMIT %1"_s.arg(limit);
        if (Status status = keys.prepare(*connection, sql); !status)
            return status;
        (void)keys.bind({lastLoadedRowid, maxRowidAtRefresh});
        int loaded = 0;
        int rc;
        while ((rc = keys.step()) == SQLITE_ROW) {
            Member member;
            member.rowids.append(keys.columnInt64(0));
            // The next page starts after this key instead of at a counted offset, so rows deleted
            // between two pages cannot make it skip others. After a failed read the next call
            // resumes from here as well.
            lastLoadedRowid = member.rowids.at(0);
            front.push_back(std::move(member));
            ++loaded;
        }
        if (rc != SQLITE_DONE)
            return connection->failure(rc);
        // A short page marks the end: 600 rows come as 256, 256 and 88. With exactly 512 rows it
        // takes a third call, which loads nothing, to find out.
        if (limit == 0 || loaded < limit)
            complete = true;
        return Status::success();
    }

    Status openStatement(const QString &recordSource) {
        const QString statement = toSqliteDialect(recordSource);
        Statement probe;
        // Prepared but not stepped here: it serves to describe the columns, and openSnapshot()
        // runs it if the result turns out read-only.
        if (Status status = probe.prepare(*connection, statement); !status)
            return status;
        for (int i = 0; i < probe.columnCount(); ++i)
            fields << QString::fromUtf8(sqlite3_column_name(probe.handle(), i));
        describeOrigins(probe);
        // To be written back, a result needs a table column behind each field, no merged rows and
        // a FROM where the rowids can be put in front. "SELECT a, 1 FROM t" fails on its second
        // field and becomes a snapshot.
        bool updatable = !isDistinctOrGrouped(statement) && !baseTables.isEmpty();
        for (const Origin &origin : std::as_const(origins))
            updatable = updatable && origin.table >= 0;
        const int from = topLevelFrom(statement);
        if (from < 0)
            updatable = false;
        if (!updatable)
            return openSnapshot(probe);

        // Same rows in the same order, with each base table's rowid behind the
        // visible columns, so every member row can be read and written again.
        QStringList hidden;
        for (const QString &table : std::as_const(baseTables))
            hidden << quoteIdentifier(table) + u".rowid"_s;
        // Quoting aside, "SELECT a.x, b.y FROM a, b ORDER BY b.y" becomes "SELECT a.x, b.y,
        // a.rowid, b.rowid FROM a, b ORDER BY b.y". The rowids go last so that the visible columns
        // keep their numbers.
        const QString keyed = statement.left(from).trimmed() + u", "_s + hidden.join(u", "_s) +
                              u' ' + statement.mid(from);
        Statement keyset;
        if (Status status = keyset.prepare(*connection, keyed); !status)
            return status;
        if (Status status = keyset.bind(parameters); !status)
            return status;
        if (Status status = prepareRowReaders(); !status)
            return status;
        const int visible = int(fields.size());
        int rc;
        while ((rc = keyset.step()) == SQLITE_ROW) {
            Member member;
            // The hidden columns follow the visible ones in the order of baseTables: with two
            // fields, column 2 is the rowid in table 0 and column 3 the one in table 1.
            for (int t = 0; t < baseTables.size(); ++t)
                member.rowids.append(keyset.columnInt64(visible + t));
            // The first screen comes with the keys; the rest is read when shown.
            if (front.size() < size_t(PageSize)) {
                for (int c = 0; c < visible; ++c)
                    member.values << keyset.column(c);
                // Stamped as current, so valuesOf() returns these values without a query until a
                // watched table changes.
                member.generation = generation;
            }
            front.push_back(std::move(member));
        }
        if (rc != SQLITE_DONE)
            return connection->failure(rc);
        // Set once the keys are in; until then the source counts as closed. The complete flag is
        // still true from clearResult(), as nothing is left to load.
        mode = Mode::Keyset;
        return Status::success();
    }

    // Copies the values of the whole result at once, since without rowids no row could be read
    // again later. The statement must be prepared but not yet stepped.
    Status openSnapshot(Statement &statement) {
        baseTables.clear(); // nothing to write back to, nothing to watch
        for (Origin &origin : origins)
            origin = Origin{};
        if (Status status = statement.bind(parameters); !status)
            return status;
        int rc;
        while ((rc = statement.step()) == SQLITE_ROW) {
            Member member;
            for (int c = 0; c < fields.size(); ++c)
                member.values << statement.column(c);
            front.push_back(std::move(member));
        }
        if (rc != SQLITE_DONE)
            return connection->failure(rc);
        mode = Mode::Snapshot;
        return Status::success();
    }

    // The stored values of a member row, read again when they may be stale.
    Result<QList<QVariant>> valuesOf(const Member &member) const {
        // A snapshot comes first because its members have no rowids to read with; its copy is
        // valid whatever the generation.
        if (mode == Mode::Snapshot || member.generation == generation)
            return member.values;
        QList<QVariant> values(fields.size());
        for (int t = 0; t < baseTables.size(); ++t) {
            // Stepping changes the statement, not the result, hence the cast in a const method.
            // The reset comes before the bind because an earlier call may have returned at a
            // missing row without one.
            Statement &reader = const_cast<Statement &>(rowReaders[size_t(t)]);
            (void)reader.reset();
            (void)reader.bind(1, member.rowids.at(t));
            const int rc = reader.step();
            // In a join, one missing table row is enough to report the whole result row as
            // deleted.
            if (rc == SQLITE_DONE)
                return rowDeleted();
            if (rc != SQLITE_ROW)
                return connection->failure(rc);
            // Counts the reader's own columns. With the fields a.x, b.y, a.z, reader 0 fills
            // fields 0 and 2 from its columns 0 and 1.
            int c = 0;
            for (int f = 0; f < fields.size(); ++f)
                if (origins.at(f).table == t)
                    values[f] = reader.column(c++);
            (void)reader.reset();
        }
        // Cached after the last table has been read, so a failure halfway leaves no mixed row
        // behind.
        member.values = values;
        member.generation = generation;
        return values;
    }

    // Stores the buffer as a new row and adds it to tail. The buffer and the add mode are left for
    // update() to end, so a failed insert can be tried again.
    Status insertBuffer() {
        if (mode == Mode::Snapshot || baseTables.size() != 1)
            return readOnly();
        QStringList columns;
        QVariantList values;
        for (int f = 0; f < fields.size(); ++f) {
            // An unset field is left out rather than written as null, so the column gets its
            // default from the table.
            if (!changed.value(f))
                continue;
            columns << quoteIdentifier(origins.at(f).column);
            values << buffer.at(f);
        }
        const QString table = quoteIdentifier(baseTables.at(0));
        QString sql;
        // An add in which no field was set still makes a row, but SQL does not allow an empty
        // column list.
        if (columns.isEmpty()) {
            sql = u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table);
        } else {
            QStringList marks;
            for (int i = 1; i <= columns.size(); ++i)
                marks << u'?' + QString::number(i);
            sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u','),
                                                           marks.join(u','));
        }
        Statement insert;
        if (Status status = insert.prepare(*connection, sql); !status)
            return status;
        if (Status status = insert.bind(values); !status)
            return status;
        if (Status status = insert.run(); !status)
            return status;
        Member member;
        // Must follow the insert directly: the connection keeps the rowid of its latest insert and
        // no other.
        member.rowids.append(sqlite3_last_insert_rowid(connection->handle()));
        // The member has no values yet, so its first showing reads the row back, with the defaults
        // and the key the database gave it.
        tail.push_back(std::move(member));
        return Status::success();
    }

    // Sends one UPDATE to each base table that has changed fields and none to the others.
    Status updateBuffer(const Member &member) {
        for (int t = 0; t < baseTables.size(); ++t) {
            QStringList assignments;
            QVariantList values;
            for (int f = 0; f < fields.size(); ++f) {
                if (!changed.value(f) || origins.at(f).table != t)
                    continue;
                // The number is taken before the value is added. Two changed fields x and z give
                // "x = ?1, z = ?2", and the rowid added after them becomes ?3.
                assignments << quoteIdentifier(origins.at(f).column) + u" = ?"_s +
                                   QString::number(values.size() + 1);
                values << buffer.at(f);
            }
            if (assignments.isEmpty())
                continue;
            values << member.rowids.at(t);
            Statement update;
            const QString sql = u"UPDATE %1 SET %2 WHERE rowid = ?%3"_s.arg(
                quoteIdentifier(baseTables.at(t)), assignments.join(u", "_s),
                QString::number(values.size()));
            if (Status status = update.prepare(*connection, sql); !status)
                return status;
            if (Status status = update.bind(values); !status)
                return status;
            if (Status status = update.run(); !status)
                return status;
            // SQLite counts a matched row even if its values stay the same, so zero means that the
            // row is gone.
            if (sqlite3_changes(connection->handle()) == 0)
                return rowDeleted();
        }
        return Status::success();
    }

    // keepChanged: controls the user changed while no row was current keep
    // their values, which then go into the row being added.
    void showCurrent(bool keepChanged = false) {
        const Member *member = currentMember();
        // An add shows empty values although the cursor still stands on the row left behind. A row
        // that cannot be read is shown empty too.
        Result<QList<QVariant>> values = member && editMode != EditMode::Add
                                             ? valuesOf(*member)
                                             : Result<QList<QVariant>>(QList<QVariant>());
        for (auto &binding : bindings) {
            if (!binding->isAlive() || (keepChanged && binding->isChanged()))
                continue;
            const int f = int(fields.indexOf(binding->field()));
            binding->show(values.ok() && f >= 0 && f < values.value().size() ? values.value().at(f)
                                                                             : QVariant());
        }
    }

    // Moves the cursor, with the rows loaded as far as the move needs.
    Status stepNext() {
        // From BeforeFirst, stepping on in an empty result succeeds and ends here in AfterLast;
        // one more step is an error.
        if (where == Where::AfterLast)
            return noCurrentRow();
        int next;
        bool nextInTail = inTail;
        if (where == Where::BeforeFirst) {
            nextInTail = false;
            next = 0;
        } else {
            // After a removal the index already names the follower: when row 5 goes, the old row 6
            // is the new row 5, and adding one would skip it.
            next = where == Where::Removed ? index : index + 1;
        }
        if (!nextInTail) {
            // From row 255 of a full first page the next index, 256, is not loaded yet; the next
            // page comes first, or the step would go on to tail too early.
            if (size_t(next) >= front.size() && !complete)
                if (Status status = loadKeys(PageSize); !status)
                    return status;
            if (size_t(next) < front.size()) {
                setCursor(Where::OnRow, false, next);
                return Status::success();
            }
            // Front is used up, so the step goes on with the first own append.
            nextInTail = true;
            next = 0;
        }
        if (size_t(next) < tail.size())
            setCursor(Where::OnRow, true, next);
        else
            setCursor(Where::AfterLast, false, 0);
        return Status::success();
    }

    Status stepPrevious() {
        if (where == Where::BeforeFirst)
            return noCurrentRow();
        if (where == Where::AfterLast) {
            return stepLast(true);
        }
        // Right for a removed row as well: after row 5 is gone, the one before it is still row 4.
        const int previous = index - 1;
        if (inTail && previous >= 0) {
            setCursor(Where::OnRow, true, previous);
            return Status::success();
        }
        if (inTail) {
            // The row before the first append is the last one in the table, so the remaining keys
            // are needed, not just those loaded so far.
            if (Status status = loadKeys(0); !status)
                return status;
            if (!front.empty())
                setCursor(Where::OnRow, false, int(front.size()) - 1);
            else
                setCursor(Where::BeforeFirst, false, 0);
            return Status::success();
        }
        if (previous >= 0)
            setCursor(Where::OnRow, false, previous);
        else
            setCursor(Where::BeforeFirst, false, 0);
        return Status::success();
    }

    Status stepFirst() {
        // The loaded rows may have been removed one by one while keys still wait in the table;
        // those come before the own appends.
        if (front.empty() && !complete)
            if (Status status = loadKeys(PageSize); !status)
                return status;
        if (!front.empty())
            setCursor(Where::OnRow, false, 0);
        else if (!tail.empty())
            setCursor(Where::OnRow, true, 0);
        else
            return noCurrentRow();
        return Status::success();
    }

    Status stepLast(bool fromAfterLast = false) {
        // Own appends stand last, so the last row needs no loading then.
        if (!tail.empty()) {
            setCursor(Where::OnRow, true, int(tail.size()) - 1);
            return Status::success();
        }
        if (Status status = loadKeys(0); !status)
            return status;
        if (!front.empty()) {
            setCursor(Where::OnRow, false, int(front.size()) - 1);
            return Status::success();
        }
        // Stepping back from the end of an empty result puts the cursor before the start, yet
        // still reports that there is no row.
        if (fromAfterLast)
            setCursor(Where::BeforeFirst, false, 0);
        return noCurrentRow();
    }

    void setCursor(Where newWhere, bool newInTail, int newIndex) {
        where = newWhere;
        inTail = newInTail;
        index = newIndex;
    }
};

DataSource::DataSource(const QString &name, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this)) {
    setObjectName(name);
}

DataSource::~DataSource() {
    // The watch calls into Impl, which is destroyed before the QObject base would cut the
    // connection by itself, and the shared connection may live on.
    QObject::disconnect(d->changeWatch);
}

// Like the record source and the parameters, a new name changes nothing until the next refresh().
void DataSource::setDatabaseName(const QString &path) {
    m_databaseName = path;
}
void DataSource::setRecordSource(const QString &recordSource) {
    m_recordSource = recordSource;
}
void DataSource::setParameters(const QVariantList &parameters) {
    d->parameters = parameters;
}

Status DataSource::refresh() {
    if (d->mode != Mode::Closed)
        (void)writePendingEdits(); // what cannot be stored is dropped with the old result
    d->clearResult();
    ++m_refreshCount;
    Status status = d->openConnection(m_databaseName);
    if (status) {
        status = isTableName(m_recordSource) ? d->openTable(m_recordSource)
                                             : d->openStatement(m_recordSource);
    }
    if (!status) {
        // A failed opening may leave fields or keys behind; clearing them makes the source closed
        // and empty rather than half open.
        d->clearResult();
    } else if (d->visibleCount() > 0 || !d->tail.empty()) {
        d->setCursor(Impl::Where::OnRow, false, 0);
    }
    // Sent after a failure too, so that views drop the old rows. It comes before
    // currentRowChanged(), whose row number refers to the new result.
    emit resultReset();
    d->showCurrent();
    emit currentRowChanged();
    return status;
}

// Closes even when the last edit cannot be stored; the returned status is then the sole trace of
// that edit.
Status DataSource::close() {
    Status status = writePendingEdits();
    d->clearResult();
    QObject::disconnect(d->changeWatch);
    d->connection.reset();
    emit resultReset();
    return status;
}

bool DataSource::isOpen() const {
    return d->mode != Mode::Closed;
}
bool DataSource::isReadOnly() const {
    return d->mode == Mode::Snapshot || d->mode == Mode::Closed;
}

int DataSource::fieldCount() const {
    return int(d->fields.size());
}
QString DataSource::fieldName(int column) const {
    return d->fields.value(column);
}
// An exact match wins over one that differs in case: with the fields "ID" and "id", asking for
// "id" gives 1 and asking for "Id" gives 0.
int DataSource::fieldIndex(const QString &name) const {
    const int exact = int(d->fields.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// In a result without loaded rows or appends both bof() and eof() are true, wherever the cursor
// stands.
bool DataSource::bof() const {
    return d->where == Impl::Where::BeforeFirst || (d->front.empty() && d->tail.empty());
}
bool DataSource::eof() const {
    return d->where == Impl::Where::AfterLast || (d->front.empty() && d->tail.empty());
}
// A row being added counts as current, so that the bound controls can be saved into it.
bool DataSource::hasCurrentRow() const {
    return d->where == Impl::Where::OnRow || d->editMode == Impl::EditMode::Add;
}
// Gives -1 before the first row, after the last and on a removed one. During an add it still names
// the row left behind, so callers check isAdding() first, as BoundGrid does.
int DataSource::currentRow() const {
    if (d->where != Impl::Where::OnRow)
        return -1;
    return d->unifiedIndex();
}
int DataSource::rowCount() const {
    return d->visibleCount();
}
bool DataSource::canFetchMore() const {
    return d->mode == Mode::Table && !d->complete;
}

void DataSource::fetchMore() {
    const int before = rowCount();
    (void)d->loadKeys(PageSize);
    // Loading the last page also brings the own appends into view, and the range covers them:
    // going from 512 to 600 keys with one append announces rows 512 to 600. After a failed load,
    // the keys that did arrive are still announced.
    if (rowCount() > before)
        emit rowsAppended(before, rowCount() - 1);
}

void DataSource::fetchAll() {
    const int before = rowCount();
    (void)d->loadKeys(0);
    if (rowCount() > before)
        emit rowsAppended(before, rowCount() - 1);
}

// The common frame of the moves. If storing the row fails, the step is not run and the cursor
// stays with the unsaved input; after a failed step the controls and views are still brought up to
// date.
Status DataSource::moveWith(const std::function<Status()> &step) {
    if (d->mode == Mode::Closed)
        return Status::failure(Status::Kind::NotOpen, u"レコードセットが開かれていません。"_s);
    if (Status status = writePendingEdits(); !status)
        return status;
    const int before = rowCount();
    Status status = step();
    // The step may have loaded keys. Views have to know the new rows before currentRowChanged()
    // points to one of them.
    if (rowCount() > before)
        emit rowsAppended(before, rowCount() - 1);
    d->showCurrent();
    emit currentRowChanged();
    return status;
}

Status DataSource::moveFirst() {
    return moveWith([this] { return d->stepFirst(); });
}
Status DataSource::movePrevious() {
    return moveWith([this] { return d->stepPrevious(); });
}
Status DataSource::moveNext() {
    return moveWith([this] { return d->stepNext(); });
}
Status DataSource::moveLast() {
    return moveWith([this] { return d->stepLast(); });
}
Status DataSource::moveTo(int row) {
    // Returning early leaves an open edit of the row untouched. During an add currentRow() names
    // the row left behind, and going back there must store the new row first.
    if (row == currentRow() && d->editMode != Impl::EditMode::Add)
        return Status::success();
    return moveWith([this, row] {
        // Tested inside the step, after the pending edits are stored, because storing a new row
        // can raise the row count.
        if (row < 0 || row >= rowCount())
            return noCurrentRow();
        const bool tailRow = size_t(row) >= d->front.size();
        d->setCursor(Impl::Where::OnRow, tailRow, tailRow ? row - int(d->front.size()) : row);
        return Status::success();
    });
}

Result<QVariant> DataSource::value(int column) const {
    // The buffer comes first, so the caller sees values that were set but not stored yet.
    if (d->editMode != Impl::EditMode::None && column >= 0 && column < d->buffer.size())
        return d->buffer.at(column);
    const Member *member = d->currentMember();
    if (!member)
        return noCurrentRow();
    if (column < 0 || column >= fieldCount())
        return Status::failure(Status::Kind::NoSuchField, u"no field %1"_s.arg(column));
    Result<QList<QVariant>> values = d->valuesOf(*member);
    if (!values)
        return values.status();
    return values.value().at(column);
}

Result<QVariant> DataSource::value(const QString &field) const {
    const int column = fieldIndex(field);
    if (column < 0)
        return Status::failure(Status::Kind::NoSuchField, u"項目 %1 がありません。"_s.arg(field));
    return value(column);
}

Result<QVariant> DataSource::valueAt(int row, int column) const {
    const Member *member = d->memberAt(row);
    if (!member || column < 0 || column >= fieldCount())
        return noCurrentRow();
    // An add is left out here: its buffer belongs to no numbered row, and the current row still
    // shows its stored values.
    if (row == currentRow() && d->editMode == Impl::EditMode::Edit)
        return d->buffer.at(column);
    Result<QList<QVariant>> values = d->valuesOf(*member);
    if (!values)
        return values.status();
    return values.value().at(column);
}

Status DataSource::addNew() {
    // With several base tables it would be unclear which of them gets the new row.
    if (isReadOnly() || d->baseTables.size() != 1)
        return readOnly();
    if (Status status = writePendingEdits(); !status)
        return status;
    // Nothing is inserted yet. The cursor is remembered so that storing or giving up the row can
    // return to it.
    d->beforeAdd = {d->where, d->inTail, d->index};
    d->editMode = Impl::EditMode::Add;
    d->buffer = QList<QVariant>(fieldCount());
    d->changed = QList<bool>(fieldCount(), false);
    // Controls the user changed while no row was current were not stored by the call above; they
    // keep their input for the new row.
    d->showCurrent(true);
    emit currentRowChanged();
    return Status::success();
}

bool DataSource::isAdding() const {
    return d->editMode == Impl::EditMode::Add;
}

Status DataSource::setField(int column, const QVariant &value) {
    if (isReadOnly())
        return readOnly();
    if (column < 0 || column >= fieldCount())
        return Status::failure(Status::Kind::NoSuchField, u"no field %1"_s.arg(column));
    // Tested before the edit begins, so a refused field does not leave an empty edit open.
    if (d->origins.at(column).table < 0 || d->origins.at(column).key)
        return readOnly();
    // The first field set turns the current row into an edit, with the stored values copied so
    // that the other fields still read correctly. In an add the buffer already exists.
    if (d->editMode == Impl::EditMode::None) {
        const Member *member = d->currentMember();
        if (!member)
            return noCurrentRow();
        Result<QList<QVariant>> values = d->valuesOf(*member);
        if (!values)
            return values.status();
        d->editMode = Impl::EditMode::Edit;
        d->buffer = values.value();
        d->changed = QList<bool>(fieldCount(), false);
    }
    d->buffer[column] = value;
    d->changed[column] = true;
    return Status::success();
}

Status DataSource::setField(const QString &field, const QVariant &value) {
    const int column = fieldIndex(field);
    if (column < 0)
        return Status::failure(Status::Kind::NoSuchField, u"項目 %1 がありません。"_s.arg(field));
    return setField(column, value);
}

Status DataSource::update() {
    // Nothing to write is a success on a row, but an error without one.
    if (d->editMode == Impl::EditMode::None)
        return d->currentMember() ? Status::success() : noCurrentRow();
    if (d->editMode == Impl::EditMode::Add) {
        const int before = rowCount();
        if (Status status = d->insertBuffer(); !status)
            return status;
        // The add has to end before showCurrent(), which would otherwise show empty controls. The
        // cursor returns to the earlier row; callers who want the new one call moveLast().
        d->dropEdit();
        d->setCursor(d->beforeAdd.where, d->beforeAdd.inTail, d->beforeAdd.index);
        // While a table source is not fully loaded the count stays the same, and the new row is
        // announced later together with the last page.
        if (rowCount() > before)
            emit rowsAppended(before, rowCount() - 1);
        d->showCurrent();
        emit currentRowChanged();
        return Status::success();
    }
    const Member *member = d->currentMember();
    if (!member)
        return noCurrentRow();
    if (Status status = d->updateBuffer(*member); !status)
        return status;
    d->dropEdit();
    // Other result rows may show the same table row, as in a join, so their cached values have to
    // be read again too.
    ++d->generation;
    emit valuesChanged();
    return Status::success();
}

// Gives up the buffer but does not touch the bound controls; restoreBoundControls() also puts the
// stored values back into them.
void DataSource::cancelUpdate() {
    const bool wasAdding = d->editMode == Impl::EditMode::Add;
    d->dropEdit();
    if (wasAdding) {
        d->setCursor(d->beforeAdd.where, d->beforeAdd.inTail, d->beforeAdd.index);
        emit currentRowChanged();
    }
    emit valuesChanged();
}

bool DataSource::hasPendingEdits() const {
    // An open add counts even if no field was set, so leaving it stores a row of default values.
    if (d->editMode != Impl::EditMode::None)
        return true;
    if (d->where != Impl::Where::OnRow)
        return false; // changed controls have no row to go to, unless one is added
    for (const auto &binding : d->bindings)
        if (binding->isAlive() && binding->isChanged())
            return true;
    return false;
}

Status DataSource::remove() {
    // A row being added is not in the database yet, so removing it means giving it up.
    if (d->editMode == Impl::EditMode::Add) {
        restoreBoundControls();
        return Status::success();
    }
    const Member *member = d->currentMember();
    if (!member)
        return noCurrentRow();
    if (isReadOnly())
        return readOnly();
    Statement erase;
    // In a join the row goes from the table of the first field; the rows joined to it stay.
    if (Status status = erase.prepare(*d->connection, u"DELETE FROM %1 WHERE rowid = ?1"_s.arg(
                                                          quoteIdentifier(d->baseTables.at(0))));
        !status)
        return status;
    (void)erase.bind(1, member->rowids.at(0));
    if (Status status = erase.run(); !status)
        return status;
    if (sqlite3_changes(d->connection->handle()) == 0)
        return rowDeleted();
    d->dropEdit();
    // Worked out before the erase, while the index still names the row.
    const int row = d->unifiedIndex();
    auto &segment = d->inTail ? d->tail : d->front;
    const auto position = segment.begin() + d->index;
    const Impl::SavedCursor removed{Impl::Where::Removed, d->inTail, d->index};
    emit rowAboutToBeRemoved(row); // views must not move the cursor meanwhile
    segment.erase(position);
    // The unchanged index now stands for the row that followed, which is how stepNext() and
    // stepPrevious() find the neighbours. No row is current until the next move, so the controls
    // go empty.
    d->setCursor(removed.where, removed.inTail, removed.index);
    emit rowRemoved(row);
    d->showCurrent();
    emit currentRowChanged();
    return Status::success();
}

// Stores a row of default values at once and goes to it. A table that refuses such a row, for
// example for a NOT NULL column without a default, makes this fail, and the add is cancelled.
Status DataSource::appendBlankRow() {
    if (Status status = addNew(); !status)
        return status;
    if (Status status = update(); !status) {
        cancelUpdate();
        return status;
    }
    // With no current row there is nothing to save into; the append goes on.
    if (hasCurrentRow())
        if (Status status = saveBoundControls(); !status)
            return status;
    // Own appends stand last, so this lands on the row just stored.
    return moveLast();
}

Status DataSource::removeAndMoveOn() {
    if (Status status = remove(); !status)
        return status;
    // From the removed row this reaches its follower. If row 4 of five rows was removed, there is
    // none: the cursor runs past the end and moveLast() takes it to row 3. With no rows left the
    // result is the status for a missing current row.
    if (Status status = moveNext(); !status)
        return status;
    if (eof())
        if (Status status = moveLast(); !status)
            return status;
    return saveBoundControls();
}

// Takes ownership and fills the new control at once. The other live controls are shown again as
// well, which replaces input not yet saved in them.
void DataSource::addBinding(std::unique_ptr<Binding> binding) {
    d->bindings.push_back(std::move(binding));
    d->showCurrent();
}

Status DataSource::saveBoundControls() {
    if (!hasCurrentRow())
        return noCurrentRow();
    for (const auto &binding : d->bindings) {
        if (!binding->isAlive() || !binding->isChanged())
            continue;
        if (Status status = setField(binding->field(), binding->read()); !status) {
            // An edit is dropped so that the next try begins with the stored row and reads the
            // controls again. An add stays open, to be completed or given up.
            if (d->editMode == Impl::EditMode::Edit)
                d->dropEdit();
            return status;
        }
    }
    if (Status status = update(); !status) {
        if (d->editMode == Impl::EditMode::Edit)
            d->dropEdit(); // the controls keep what the user typed
        return status;
    }
    // Cleared only after the store has succeeded; until then the flags are what tells a later save
    // which controls to read.
    for (const auto &binding : d->bindings)
        if (binding->isAlive())
            binding->clearChanged();
    return Status::success();
}

void DataSource::restoreBoundControls() {
    const bool wasAdding = d->editMode == Impl::EditMode::Add;
    // The edit and the cursor are put back before showCurrent(), which shows empty values as long
    // as an add is open.
    d->dropEdit();
    if (wasAdding)
        d->setCursor(d->beforeAdd.where, d->beforeAdd.inTail, d->beforeAdd.index);
    d->showCurrent();
    emit valuesChanged();
    if (wasAdding)
        emit currentRowChanged();
}

Status DataSource::writePendingEdits() {
    // Makes this a success when no row is current and nothing waits, where saveBoundControls()
    // would report an error; the moves depend on that to start from outside the rows.
    if (!hasPendingEdits())
        return Status::success();
    return saveBoundControls();
}

} // namespace db
