/*
 * Keeps the distinct values of database columns in a separate SQLite file, each with a folded key
 * that an ordinary index and a trigram full-text index can search. A column's number from
 * listNumber names its two tables, and sync then brings them in step with the database. It walks
 * the stored and the listed values side by side, then writes the few differences or builds the
 * list anew. This rests on one invariant: the ids of a list rise in the order of its values, so
 * reading by id gives the values in order.
 */
#include "lookupcache.h"

#include "connection.h"
#include "rawquery.h"
#include "textfold.h"

#include <QFile>

#include <sqlite3.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace Db::LookupCache {

namespace {

// The layout of the file; with the folding rules it makes the file's version.
constexpr int FormatVersion = 2;
// The gap between neighbouring values' numbers in a list built whole: room for
// 24 values added one after another between the same two neighbours.
constexpr qint64 Spacing = qint64(1) << 24;
// More changes than this rebuild the list whole, which is quicker than
// updating the full-text index row by row.
constexpr std::size_t MostChanges = 5000;

// Format 2 with folding version 3 would give 203, so a change in either makes a file's number
// differ from the expected one.
int expectedVersion() {
    return FormatVersion * 100 + textFoldVersion();
}

bool exec(sqlite3 *handle, const QString &sql) {
    return sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

using Query = RawQuery;

// The size is passed along, so a value with a NUL inside is folded whole.
std::string keyOf(const std::string &value) {
    return foldText(QString::fromUtf8(value.data(), qsizetype(value.size())))
        .toUtf8()
        .toStdString();
}

// Empties a file made for other rules: its keys would not match the ones typed.
bool resetFile(sqlite3 *handle) {
    // The write lock is taken before the names are read, so no other program can add or drop a
    // table between the reading and the drops.
    if (!exec(handle, u"BEGIN IMMEDIATE"_s))
        return false;
    QStringList virtualTables, tables;
    {
        Query names(handle, u"SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                            "AND name NOT LIKE 'sqlite_%'"_s);
        while (names.ok() && names.step() == SQLITE_ROW) {
            const QString name = QString::fromStdString(names.text(0));
            (QString::fromStdString(names.text(1)).startsWith(u"CREATE VIRTUAL"_s) ? virtualTables
                                                                                   : tables)
                .append(name);
        }
    }
    bool ok = true;
    // A full-text table drops its own shadow tables.
    for (const QString &name : std::as_const(virtualTables))
        ok = ok && exec(handle, u"DROP TABLE "_s + quoteIdentifier(name));
    // The shadow tables were listed as ordinary tables and may be gone by now, hence IF EXISTS.
    for (const QString &name : std::as_const(tables))
        ok = ok && exec(handle, u"DROP TABLE IF EXISTS "_s + quoteIdentifier(name));
    // The version number belongs to the same transaction as the table, so the file cannot carry
    // the number without having the table.
    ok = ok &&
         exec(handle, u"CREATE TABLE lists (id INTEGER PRIMARY KEY, tab TEXT NOT NULL, "
                      "col TEXT NOT NULL, UNIQUE (tab, col))"_s) &&
         exec(handle, u"PRAGMA user_version = %1"_s.arg(expectedVersion()));
    // A rollback that succeeds still returns false, because ok is false then.
    return exec(handle, ok ? u"COMMIT"_s : u"ROLLBACK"_s) && ok;
}

sqlite3 *openOnce(const QString &cachePath, int *resultCode) {
    sqlite3 *handle = nullptr;
    *resultCode = sqlite3_open_v2(QFile::encodeName(cachePath).constData(), &handle,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (*resultCode == SQLITE_OK) {
        // The wait of 5000 ms is set first, since switching the journal mode can itself meet
        // another program's lock.
        sqlite3_busy_timeout(handle, 5000);
        *resultCode = sqlite3_exec(handle,
                                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                                   "PRAGMA cache_size=-1024;",
                                   nullptr, nullptr, nullptr);
    }
    if (*resultCode == SQLITE_OK) {
        // A file just created reads 0 here, so it too goes through resetFile, which gives it its
        // lists table.
        Query version(handle, u"PRAGMA user_version"_s);
        const bool current =
            version.ok() && version.step() == SQLITE_ROW && version.integer(0) == expectedVersion();
        if (!current && !resetFile(handle))
            *resultCode = sqlite3_errcode(handle);
    }
    if (*resultCode != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

// The file lies beside the database: "a.db" gives "a.db.lookup".
QString pathFor(const QString &databasePath) {
    return databasePath + u".lookup"_s;
}

// Other errors, such as a busy file or a missing permission, leave the file in place and are
// reported through error, which may be null.
sqlite3 *open(const QString &cachePath, QString *error) {
    int rc = SQLITE_OK;
    if (sqlite3 *handle = openOnce(cachePath, &rc))
        return handle;
    // A damaged file is only derived data: start it again.
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
        // The write-ahead log goes with its file, as a log left behind does not belong to the new
        // one.
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(cachePath + suffix);
        if (sqlite3 *handle = openOnce(cachePath, &rc))
            return handle;
    }
    if (error)
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    return nullptr;
}

// Gives a number above 0, or -1 on failure. A list that exists is found without taking the write
// lock.
int listNumber(sqlite3 *cache, const QString &table, const QString &column) {
    // Here 0 means that no row came back, and -1 that the query could not be prepared.
    const auto find = [&]() -> int {
        Query query(cache, u"SELECT id FROM lists WHERE tab = ?1 AND col = ?2"_s);
        if (!query.ok())
            return -1;
        query.bind(1, table.toStdString());
        query.bind(2, column.toStdString());
        return query.step() == SQLITE_ROW ? int(query.integer(0)) : 0;
    };
    if (const int found = find(); found != 0)
        return found;
    if (!exec(cache, u"BEGIN IMMEDIATE"_s))
        return -1;
    int list = find(); // another program may have made it meanwhile
    bool ok = list > 0;
    if (list == 0) {
        Query insert(cache, u"INSERT INTO lists (tab, col) VALUES (?1, ?2)"_s);
        insert.bind(1, table.toStdString());
        insert.bind(2, column.toStdString());
        list = insert.ok() && insert.run() ? int(sqlite3_last_insert_rowid(cache)) : -1;
        // The full-text table keeps no copy of the keys but refers to the values table by id, so a
        // change to one must be matched in the other. Its trigrams can be case sensitive because
        // the keys are folded already. All of this commits together with the row in lists, so a
        // number found there has its tables.
        const QString v = valuesTable(list), k = keysTable(list);
        ok = list > 0 &&
             exec(cache, u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, value TEXT NOT NULL, "
                         "key TEXT NOT NULL)"_s.arg(v)) &&
             exec(cache, u"CREATE INDEX %1_key ON %1 (key)"_s.arg(v)) &&
             exec(cache, u"CREATE VIRTUAL TABLE %1 USING fts5(key, content='%2', "
                         "content_rowid='id', columnsize=0, "
                         "tokenize='trigram case_sensitive 1')"_s.arg(k, v));
    }
    if (!exec(cache, ok ? u"COMMIT"_s : u"ROLLBACK"_s) || !ok)
        return -1;
    return list;
}

namespace {

// The values of the column as stored, in the database's order: what the
// list must hold.
QString storedValuesStatement(const QString &table, const QString &column) {
    // NULL does not meet the comparison, which suits the NOT NULL value column of the list.
    const QString c = quoteIdentifier(column);
    return u"SELECT DISTINCT %1 FROM %2 WHERE %1 > '' ORDER BY %1"_s.arg(c, quoteIdentifier(table));
}

// The key is carried along because a full-text index over outside content has to be told the text
// it is to forget.
struct Removal {
    qint64 id;
    std::string key;
};
struct Addition {
    qint64 id;
    std::string value;
};

// Holds the statements prepared once for many rows. The list's tables must exist when it is made,
// and ok() is checked before the first row.
class ListWriter {
public:
    ListWriter(sqlite3 *cache, int list)
        : m_insertValue(cache, u"INSERT INTO %1 (id, value, key) VALUES (?1, ?2, ?3)"_s.arg(
                                   valuesTable(list)))
        , m_insertKey(cache, u"INSERT INTO %1 (rowid, key) VALUES (?1, ?2)"_s.arg(keysTable(list)))
        , m_removeKey(cache, u"INSERT INTO %1 (%1, rowid, key) VALUES ('delete', ?1, ?2)"_s.arg(
                                 keysTable(list)))
        , m_removeValue(cache, u"DELETE FROM %1 WHERE id = ?1"_s.arg(valuesTable(list))) {}
    bool ok() const {
        return m_insertValue.ok() && m_insertKey.ok() && m_removeKey.ok() && m_removeValue.ok();
    }
    // The full-text index is left alone when the whole list is rebuilt.
    bool add(qint64 id, const std::string &value, bool withKeyIndex) {
        const std::string key = keyOf(value);
        m_insertValue.bind(1, id);
        m_insertValue.bind(2, value);
        m_insertValue.bind(3, key);
        if (!m_insertValue.run())
            return false;
        // Whoever passes false must rebuild the full-text index afterwards, or the new values
        // cannot be found through it.
        if (!withKeyIndex)
            return true;
        m_insertKey.bind(1, id);
        m_insertKey.bind(2, key);
        return m_insertKey.run();
    }
    // The key must be the very text that was indexed; another one would leave the index
    // inconsistent with its content.
    bool remove(const Removal &removal) {
        m_removeKey.bind(1, removal.id);
        m_removeKey.bind(2, removal.key);
        m_removeValue.bind(1, removal.id);
        return m_removeKey.run() && m_removeValue.run();
    }

private:
    Query m_insertValue, m_insertKey, m_removeKey, m_removeValue;
};

// Compares the list with the stored values, both in the database's order of
// the values, and notes what came and what went. False when the list should be
// rebuilt instead: too many changes, no room left between two numbers, or
// numbers out of the values' order.
bool compare(Query &stored, Query &listed, std::vector<Addition> *additions,
             std::vector<Removal> *removals, const std::atomic_bool &stop, bool *failed) {
    std::vector<std::string> waiting; // stored values between the last kept one and the next
    qint64 lastKept = 0;
    // Spreads the waiting values evenly between the last kept number and next. One value between
    // 100 and 200 gets 150; between 5 and 6 the step is 1 / 2 = 0, there is no room, and the list
    // is rebuilt.
    const auto place = [&](qint64 next) {
        const qint64 step = (next - lastKept) / qint64(waiting.size() + 1);
        if (step == 0)
            return false;
        for (std::size_t i = 0; i < waiting.size(); ++i)
            additions->push_back({lastKept + step * qint64(i + 1), std::move(waiting[i])});
        waiting.clear();
        return true;
    };
    int a = stored.step(), b = listed.step();
    std::string previousListed;
    for (int rows = 0; a == SQLITE_ROW || b == SQLITE_ROW; ++rows) {
        if (additions->size() + waiting.size() + removals->size() > MostChanges)
            return false;
        // The stop flag is looked at once in 1024 rounds. The false returned here is told apart
        // from a rebuild by the caller, which tests the flag again.
        if ((rows & 1023) == 0 && stop)
            return false;
        const std::string storedValue = a == SQLITE_ROW ? stored.text(0) : std::string();
        const std::string listedValue = b == SQLITE_ROW ? listed.text(1) : std::string();
        if (b == SQLITE_ROW) {
            // Listed values must rise strictly. A repeated or smaller one shows that the numbers
            // no longer follow the order, and the merge below would misjudge it.
            if (!previousListed.empty() && listedValue <= previousListed)
                return false;
        }
        // The listed value sorts before the next stored one, or no stored one is left, so the
        // database no longer has it.
        if (b == SQLITE_ROW && (a != SQLITE_ROW || listedValue < storedValue)) {
            removals->push_back({listed.integer(0), listed.text(2)});
            previousListed = listedValue;
            b = listed.step();
        } else if (a == SQLITE_ROW && (b != SQLITE_ROW || storedValue < listedValue)) {
            // Its number depends on the next value that is kept, which is not known yet.
            waiting.push_back(storedValue);
            a = stored.step();
        } else {
            // Both sides have the value. Those waiting are placed below its number before lastKept
            // moves up to it.
            if (!place(listed.integer(0)))
                return false;
            lastKept = listed.integer(0);
            previousListed = listedValue;
            a = stored.step();
            b = listed.step();
        }
    }
    if (a != SQLITE_DONE || b != SQLITE_DONE) {
        *failed = true;
        return false;
    }
    // After the last kept value the step comes out as exactly Spacing: with two waiting they get
    // lastKept + Spacing and lastKept + 2 * Spacing.
    return place(lastKept + Spacing * qint64(waiting.size() + 1));
}

SyncResult rebuild(sqlite3 *cache, Query &stored, int list, const std::atomic_bool &stop) {
    // The comparison may have stopped midway, so the stored values are read from the first again.
    sqlite3_reset(stored.get());
    // The key index is made again after the values: sorting once is quicker,
    // and needs less of the page cache, than inserting key by key.
    const QString v = valuesTable(list);
    if (!exec(cache, u"DELETE FROM %1"_s.arg(v)) || !exec(cache, u"DROP INDEX %1_key"_s.arg(v)))
        return SyncResult::Failed;
    ListWriter writer(cache, list);
    if (!writer.ok())
        return SyncResult::Failed;
    qint64 id = 0;
    int rc;
    while ((rc = stored.step()) == SQLITE_ROW) {
        id += Spacing;
        // Stopping halfway loses nothing, since sync rolls back and the former list stays.
        if ((id / Spacing & 1023) == 0 && stop)
            return SyncResult::Stopped;
        if (!writer.add(id, stored.text(0), false))
            return SyncResult::Failed;
    }
    if (rc != SQLITE_DONE)
        return SyncResult::Failed;
    // The full-text index comes last because 'rebuild' reads the keys from the values table, which
    // must be complete by then.
    return exec(cache, u"CREATE INDEX %1_key ON %1 (key)"_s.arg(v)) &&
                   exec(cache, u"INSERT INTO %1 (%1) VALUES ('rebuild')"_s.arg(keysTable(list)))
               ? SyncResult::Changed
               : SyncResult::Failed;
}

SyncResult syncInTransaction(sqlite3 *cache, sqlite3 *database, int list, const QString &table,
                             const QString &column, const std::atomic_bool &stop) {
    Query stored(database, storedValuesStatement(table, column));
    Query listed(cache, u"SELECT id, value, key FROM %1 ORDER BY id"_s.arg(valuesTable(list)));
    if (!stored.ok() || !listed.ok())
        return SyncResult::Failed;
    std::vector<Addition> additions;
    std::vector<Removal> removals;
    bool failed = false;
    const bool small = compare(stored, listed, &additions, &removals, stop, &failed);
    // Failure and stopping are sorted out before small is used, because compare returns false for
    // them too.
    if (failed)
        return SyncResult::Failed;
    if (stop)
        return SyncResult::Stopped;
    // SQLite refuses to drop an index while a statement on the same connection is still reading,
    // and rebuild drops one.
    sqlite3_reset(listed.get());
    if (!small)
        return rebuild(cache, stored, list, stop);
    if (additions.empty() && removals.empty())
        return SyncResult::Unchanged;
    ListWriter writer(cache, list);
    if (!writer.ok())
        return SyncResult::Failed;
    // Removals go first because a new value may take a removed number. With 100 and 300 kept and
    // 200 removed, one new value between them gets 100 + 200 / 2 = 200, which must be free by
    // then.
    for (const Removal &removal : removals)
        if (!writer.remove(removal))
            return SyncResult::Failed;
    for (const Addition &addition : additions)
        if (!writer.add(addition.id, addition.value, true))
            return SyncResult::Failed;
    return SyncResult::Changed;
}

} // namespace

// The write lock is held from before the comparison, so no other program can change the list
// between comparing and writing. Results other than Changed roll back; for Unchanged there is
// nothing to undo.
SyncResult sync(sqlite3 *cache, sqlite3 *database, int list, const QString &table,
                const QString &column, const std::atomic_bool &stop) {
    if (!exec(cache, u"BEGIN IMMEDIATE"_s))
        return SyncResult::Failed;
    const SyncResult result = syncInTransaction(cache, database, list, table, column, stop);
    const bool keep = result == SyncResult::Changed;
    if (!exec(cache, keep ? u"COMMIT"_s : u"ROLLBACK"_s))
        return SyncResult::Failed;
    return result;
}

} // namespace Db::LookupCache
