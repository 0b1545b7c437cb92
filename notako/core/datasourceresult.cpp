/*
 * Opens a record source as a result and reads and writes its rows by rowid. openStatement() traces
 * each field to its table and column, then either opens a read-only result or adds hidden rowids
 * to the SELECT, so that valuesOf() can read a row again and updateBuffer() can write it. Values
 * read are cached with the current generation; a change to a base table or a rollback raises that
 * number, which makes them stale without touching the cache. fields must be filled before
 * describeOrigins(), and that must run before prepareRowReaders(), since each builds on the lists
 * of the one before.
 */
#include "datasourceimpl.h"

#include "jetsql.h"

#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Db {

namespace Detail {

Status noCurrentRow() {
    return Status::failure(Status::Kind::NoCurrentRow, u"カレント レコードがありません。"_s);
}

// The kind matters beyond the text: the table model tests for it to mark the cells of a deleted
// row.
Status rowDeleted() {
    return Status::failure(Status::Kind::RowDeleted, u"レコードは削除されています。"_s);
}

Status readOnly() {
    return Status::failure(Status::Kind::ReadOnly, u"このレコードセットは更新できません。"_s);
}

} // namespace Detail

using namespace Detail;

DataSource::Impl::ResultState DataSource::Impl::takeResult() {
    ResultState taken{mode,
                      std::move(fields),
                      std::move(origins),
                      std::move(baseTables),
                      std::move(rowReaders),
                      std::move(front),
                      std::move(tail),
                      std::move(reader),
                      where,
                      inTail,
                      index};
    // Moved-from containers have no promised content, so each one is cleared explicitly.
    mode = Mode::Closed;
    fields.clear();
    origins.clear();
    baseTables.clear();
    rowReaders.clear();
    front.clear();
    tail.clear();
    reader.reset();
    // Makes a notice still queued by releaseSnapshot() emit nothing: its row numbers belong to the
    // result just taken.
    releasedFrom = -1;
    // Cache keys are row positions, so values left here could pass for those of the next result's
    // rows.
    cache.clear();
    cachedRows.clear();
    setCursor(Where::BeforeFirst, false, 0);
    dropEdit();
    ++generation;
    return taken;
}

// Takes back what takeResult() moved out. The edit buffer is not part of that state, so an edit
// that was open then stays dropped.
void DataSource::Impl::putResult(ResultState &&result) {
    mode = result.mode;
    fields = std::move(result.fields);
    origins = std::move(result.origins);
    baseTables = std::move(result.baseTables);
    rowReaders = std::move(result.rowReaders);
    front = std::move(result.front);
    tail = std::move(result.tail);
    reader = std::move(result.reader);
    setCursor(result.where, result.inTail, result.index);
    dropCachedValues();
    ++generation; // the values are read again, as after any write
}

Status DataSource::Impl::openConnection(const QString &path) {
    // The same file keeps its connection and both watches. Absolute paths are compared, so a
    // relative path to the open file matches too.
    if (connection && connection->path() == QFileInfo(path).absoluteFilePath())
        return Status::success();
    // The old connection is shared and may live on elsewhere; its signals must not reach this
    // result any more.
    QObject::disconnect(changeWatch);
    QObject::disconnect(rollbackWatch);
    Status status;
    connection = Connection::open(path, &status);
    if (!connection)
        return status;
    // Called from inside a statement's step: only mark the cached values
    // stale here, and tell the views once the statement is done.
    changeWatch = QObject::connect(connection.get(), &Connection::tableChanged, q,
                                   [this](const QString &table) {
                                       // Comes before the table test, because an unfinished read
                                       // matters to a write on any table, not just on those of
                                       // this result.
                                       releaseSnapshot();
                                       if (!baseTables.contains(table))
                                           return;
                                       ++generation;
                                       // However many changes arrive before the event loop runs,
                                       // the views get one notice.
                                       if (!changeNoticePending) {
                                           changeNoticePending = true;
                                           QMetaObject::invokeMethod(
                                               q,
                                               [this] {
                                                   // Cleared before the signal, so a change made by a
                                                   // listener queues a notice of its own.
                                                   changeNoticePending = false;
                                                   emit q->valuesChanged();
                                               },
                                               Qt::QueuedConnection);
                                       }
                                   });
    rollbackWatch = QObject::connect(connection.get(), &Connection::rolledBack, q,
                                     [this] { forgetRolledBack(); });
    return Status::success();
}

Status DataSource::Impl::checkParameters(const QString &recordSource) {
    int places = 0;
    // A bare table name has no placeholders, so it needs an empty parameter list.
    if (!isTableName(recordSource)) {
        Statement probe;
        if (Status status = probe.prepare(*connection, toSqliteDialect(recordSource)); !status)
            return status;
        // SQLite reports the highest parameter number, so a lone ?3 asks for three values. The
        // probe is prepared but not run.
        places = sqlite3_bind_parameter_count(probe.handle());
    }
    if (places == parameters.size())
        return Status::success();
    return Status::failure(Status::Kind::Sql,
                           u"パラメータは %1 個必要ですが、%2 個与えられました: %3"_s.arg(places)
                               .arg(parameters.size())
                               .arg(recordSource));
}

void DataSource::Impl::forgetRolledBack() {
    // A snapshot holds its values itself and has no base table, so there is nothing to look up,
    // and baseTables.at(0) below would be out of range.
    if (mode == Mode::Closed || mode == Mode::Snapshot)
        return;
    dropCachedValues();
    ++generation;
    // Own appends that the rollback took back are no members any more.
    Statement exists;
    // If the table itself cannot be queried, the appended rows stay as they are; their values are
    // already marked stale.
    if (!exists.prepare(*connection, u"SELECT 1 FROM %1 WHERE rowid = ?1"_s.arg(
                                         quoteIdentifier(baseTables.at(0)))))
        return;
    Rows kept;
    kept.reset(tail.keysPerRow());
    bool currentGone = false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const qint64 rowid = tail.key(i, 0);
        (void)exists.reset();
        (void)exists.bind(1, rowid);
        if (exists.step() == SQLITE_ROW) {
            // One key is enough for a row here: insertBuffer() appends only to results with a
            // single base table.
            kept.appendKeys(&rowid);
            continue;
        }
        if (where == Where::OnRow && inTail) {
            if (int(i) == index)
                currentGone = true;
            else if (int(i) < index)
                --index;
        }
    }
    (void)exists.reset();
    // No row was lost, so the views need only read the values again. Otherwise the row count has
    // changed and they need a full reset.
    if (kept.size() == tail.size()) {
        emit q->valuesChanged();
        return;
    }
    tail = std::move(kept);
    if (currentGone)
        setCursor(Where::Removed, true, qMin(index, int(tail.size())));
    emit q->resultReset();
    showCurrent();
    emit q->currentRowChanged();
}

void DataSource::Impl::describeOrigins(const Statement &statement) {
    sqlite3_stmt *stmt = statement.handle();
    for (int i = 0; i < fields.size(); ++i) {
        Origin origin;
        const char *table = sqlite3_column_table_name(stmt, i);
        const char *column = sqlite3_column_origin_name(stmt, i);
        // SQLite gives no names for a computed column. Its origin then keeps table -1, which makes
        // openStatement() treat the result as read-only.
        if (table && column) {
            const QString tableName = QString::fromUtf8(table);
            origin.column = QString::fromUtf8(column);
            origin.table = int(baseTables.indexOf(tableName));
            // Tables are numbered in the order they first appear: fields A.x, B.y, A.z get tables
            // 0, 1, 0.
            if (origin.table < 0) {
                baseTables << tableName;
                origin.table = int(baseTables.size() - 1);
            }
            const char *declared = nullptr;
            int primaryKey = 0;
            int autoIncrement = 0;
            sqlite3_table_column_metadata(connection->handle(), nullptr, table, column, &declared,
                                          nullptr, nullptr, &primaryKey, &autoIncrement);
            // Both are needed: a primary key without AUTOINCREMENT does not count as numbered by
            // the database.
            origin.key = primaryKey && autoIncrement;
            // The same test SQLite uses for integer affinity, so BIGINT and smallint count as
            // well.
            origin.integer = declared && QByteArray(declared).toUpper().contains("INT");
        }
        origins << origin;
    }
}

Status DataSource::Impl::prepareRowReaders() {
    rowReaders.clear();
    for (int t = 0; t < baseTables.size(); ++t) {
        QStringList columns;
        // Columns go in field order, and valuesOf() relies on it to put them back. With fields
        // A.x, B.y, A.z, reader 0 selects x and z, reader 1 selects y.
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

Status DataSource::Impl::openStatement(const QString &recordSource) {
    const QString statement = toSqliteDialect(recordSource);
    Statement probe;
    if (Status status = probe.prepare(*connection, statement); !status)
        return status;
    for (int i = 0; i < probe.columnCount(); ++i)
        fields << QString::fromUtf8(sqlite3_column_name(probe.handle(), i));
    describeOrigins(probe);
    bool updatable = !isDistinctOrGrouped(statement) && !baseTables.isEmpty();
    // A single computed field is enough to make the whole result read-only.
    for (const Origin &origin : std::as_const(origins))
        updatable = updatable && origin.table >= 0;
    const int from = topLevelFrom(statement);
    if (from < 0)
        updatable = false;
    if (!updatable)
        return openReadOnly(probe, statement);

    // Same rows in the same order, with each base table's rowid behind the
    // visible columns, so every member row can be read and written again.
    QStringList hidden;
    for (const QString &table : std::as_const(baseTables))
        hidden << quoteIdentifier(table) + u".rowid"_s;
    // SELECT Name FROM Items becomes SELECT Name, Items.rowid FROM Items, with the table name in
    // the rowid column quoted. Text from FROM onwards is kept, so filter and order stay the same.
    const QString keyed = statement.left(from).trimmed() + u", "_s + hidden.join(u", "_s) + u' ' +
                          statement.mid(from);
    if (Status status = prepareRowReaders(); !status)
        return status;
    // One key per base table for each row. This has to come before openKeyset(), which already
    // reads the first rows into front.
    front.reset(int(baseTables.size()));
    tail.reset(int(baseTables.size()));
    const QString keysOnly = u"SELECT "_s + hidden.join(u", "_s) + u' ' + statement.mid(from);
    return openKeyset(keyed, keysOnly);
}

// The stored values of a member row, read again when they may be stale.
Result<QList<QVariant>> DataSource::Impl::valuesOf(RowRef ref) {
    // A row that was counted but not yet read gets its keys here, or is marked gone if it cannot
    // be found.
    readRow(ref);
    const Rows &rows = rowsOf(ref);
    // Rows without keys carry their values themselves and are not read again.
    if (rows.keysPerRow() == 0)
        return rows.values(size_t(ref.index));
    if (const auto it = cache.find(ref.cacheKey());
        it != cache.end() && it->second.generation == generation)
        return it->second.values;
    QList<QVariant> values(fields.size());
    for (int t = 0; t < baseTables.size(); ++t) {
        // The statement serves all rows, so it is reset before use; the reset after the read keeps
        // it from holding a read open.
        Statement &reader = const_cast<Statement &>(rowReaders[size_t(t)]);
        (void)reader.reset();
        (void)reader.bind(1, rows.key(size_t(ref.index), t));
        const int rc = reader.step();
        // The rowid is no longer in this table. In a join, one missing part makes the whole row
        // count as deleted.
        if (rc == SQLITE_DONE)
            return rowDeleted();
        if (rc != SQLITE_ROW)
            return connection->failure(rc);
        // c counts the columns of this table's reader, f the fields of the result; only matching
        // fields advance c.
        int c = 0;
        for (int f = 0; f < fields.size(); ++f)
            if (origins.at(f).table == t)
                values[f] = reader.column(c++);
        (void)reader.reset();
    }
    cacheValues(ref, values);
    return values;
}

Result<QVariant> DataSource::Impl::storedValue(int column, const QVariant &value) const {
    // Null passes for integer columns too; whether the column accepts it is left to the database.
    if (!origins.at(column).integer || value.isNull())
        return value;
    bool whole = false;
    qlonglong number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toLongLong(&whole);
        break;
    // Other types are judged by their text: the double 3.0 reads as 3 and passes, 2.5 is refused,
    // and so is 12a.
    default:
        // Full-width digits count as the digits they are.
        number =
            value.toString().normalized(QString::NormalizationForm_KC).trimmed().toLongLong(&whole);
    }
    if (!whole)
        return Status::failure(
            Status::Kind::InvalidValue,
            u"「%1」には整数を入力して下さい。「%2」は整数ではありません。"_s.arg(
                fields.at(column), value.toString()));
    return QVariant(number);
}

Status DataSource::Impl::insertBuffer() {
    // A new row can go into one table only, so joined results cannot take one.
    if (mode == Mode::Snapshot || baseTables.size() != 1)
        return readOnly();
    QStringList columns;
    QVariantList values;
    for (int f = 0; f < fields.size(); ++f) {
        // Fields the user left alone are not named in the INSERT, so the table's own defaults
        // apply to them.
        if (!changed.value(f))
            continue;
        columns << quoteIdentifier(origins.at(f).column);
        values << buffer.at(f);
    }
    const QString table = quoteIdentifier(baseTables.at(0));
    QString sql;
    // SQLite has no INSERT with an empty column list; this form adds a row made of defaults.
    if (columns.isEmpty()) {
        sql = u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table);
    } else {
        QStringList marks;
        for (int i = 1; i <= columns.size(); ++i)
            marks << u'?' + QString::number(i);
        sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u','), marks.join(u','));
    }
    Statement insert;
    if (Status status = insert.prepare(*connection, sql); !status)
        return status;
    if (Status status = insert.bind(values); !status)
        return status;
    if (Status status = insert.run(); !status)
        return status;
    // Read right after the insert, before another one on the same connection can replace it.
    const qint64 rowid = sqlite3_last_insert_rowid(connection->handle());
    // The row stands last whatever the result's sort order or filter says.
    tail.appendKeys(&rowid);
    return Status::success();
}

// rowids holds one key per base table, in the order of baseTables. Each table with changed fields
// gets its own UPDATE; no transaction is opened here, so grouping them is left to the caller.
Status DataSource::Impl::updateBuffer(const QVarLengthArray<qint64, 2> &rowids) {
    for (int t = 0; t < baseTables.size(); ++t) {
        QStringList assignments;
        QVariantList values;
        for (int f = 0; f < fields.size(); ++f) {
            if (!changed.value(f) || origins.at(f).table != t)
                continue;
            assignments << quoteIdentifier(origins.at(f).column) + u" = ?"_s +
                               QString::number(values.size() + 1);
            values << buffer.at(f);
        }
        // With no changed field at all, every table is skipped and the call succeeds without a
        // write.
        if (assignments.isEmpty())
            continue;
        // The rowid goes in last and takes the next number: two changed fields use ?1 and ?2, the
        // rowid ?3.
        values << rowids.at(t);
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
        // SQLite counts matched rows even when the new values equal the old, so zero means the row
        // is gone.
        if (sqlite3_changes(connection->handle()) == 0)
            return rowDeleted();
    }
    return Status::success();
}

} // namespace Db
