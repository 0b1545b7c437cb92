#include "lookupindex.h"

#include "connection.h"
#include "lookupcache.h"
#include "rawquery.h"
#include "textfold.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace Db {

namespace {

QHash<QString, std::weak_ptr<LookupIndex>> &indexes() {
    static QHash<QString, std::weak_ptr<LookupIndex>> all;
    return all;
}

bool usesWriteAheadLog(sqlite3 *database) {
    RawQuery mode(database, u"PRAGMA journal_mode"_s);
    return mode.next() && mode.bytes(0) == "wal";
}

// What FTS5 reads as one run of characters: the typed key in double quotes.
QByteArray phraseOf(const QString &key) {
    QString quoted = key;
    quoted.replace(u'"', u"\"\""_s);
    return (u'"' + quoted + u'"').toUtf8();
}

} // namespace

std::shared_ptr<LookupIndex> LookupIndex::forDatabase(const QString &databasePath) {
    const QString key = QFileInfo(databasePath).absoluteFilePath();
    if (auto existing = indexes().value(key).lock())
        return existing;
    std::shared_ptr<LookupIndex> index(new LookupIndex(key));
    indexes().insert(key, index);
    return index;
}

LookupIndex::LookupIndex(const QString &databasePath)
    : m_databasePath(databasePath)
    , m_cachePath(LookupCache::pathFor(databasePath)) {
    Status status;
    m_database = Connection::open(databasePath, &status);
    if (m_database) {
        // NOTAKO's own writes go through this connection, whose data version
        // does not count them. The hook runs inside the statement, before its
        // transaction ends: the worker is asked once the handler that wrote is over.
        connect(m_database.get(), &Connection::tableChanged, this, [this](const QString &table) {
            if (m_ownWritePending || !isListed(table))
                return;
            m_ownWritePending = true;
            QMetaObject::invokeMethod(this, &LookupIndex::takeOwnWrites, Qt::QueuedConnection);
        });
        noteDatabaseWrites();
    }
    m_working = true;
    m_worker = std::thread([this] { work(); });
}

LookupIndex::~LookupIndex() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_stop = true;
        // A pass of a long list must not hold up the program's end.
        for (sqlite3 *connection : {m_workerDatabase, m_workerCache})
            if (connection)
                sqlite3_interrupt(connection);
    }
    m_wake.notify_all();
    m_worker.join();
    sqlite3_close(m_cache);
    const QString key = m_databasePath;
    if (indexes().value(key).expired())
        indexes().remove(key);
}

int LookupIndex::addList(const QString &table, const QString &column) {
    std::lock_guard lock(m_mutex);
    m_updateWanted = true;
    m_wake.notify_all();
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        if (m_lists[i].table == table && m_lists[i].column == column)
            return int(i);
    m_lists.push_back({table, column, 0});
    return int(m_lists.size() - 1);
}

bool LookupIndex::isListed(const QString &table) {
    std::lock_guard lock(m_mutex);
    for (const List &list : m_lists)
        if (list.table == table)
            return true;
    return false;
}

void LookupIndex::takeOwnWrites() {
    if (!m_ownWritePending)
        return;
    m_ownWritePending = false;
    requestUpdate();
}

void LookupIndex::requestUpdate() {
    std::lock_guard lock(m_mutex);
    m_updateWanted = true;
    m_wake.notify_all();
}

void LookupIndex::waitUntilCurrent() {
    takeOwnWrites();
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_working && !m_updateWanted; });
}

void LookupIndex::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_working = false;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_stopping || m_updateWanted; });
        if (m_stopping)
            break;
        m_updateWanted = false;
        m_working = true;
        std::vector<List> lists = m_lists;
        lock.unlock();
        if (updateLists(lists))
            QMetaObject::invokeMethod(this, &LookupIndex::listsChanged, Qt::QueuedConnection);
        lock.lock();
    }
}

bool LookupIndex::updateLists(std::vector<List> &lists) {
    // The connections live for one pass only: between passes the worker
    // holds no page cache and no lock on either file.
    sqlite3 *cache = LookupCache::open(m_cachePath, nullptr);
    sqlite3 *database = nullptr;
    if (openForReading(m_databasePath, 5000, &database) == SQLITE_OK) {
        // It reads each list once in order: a small page cache does.
        sqlite3_exec(database, "PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
    }
    // Only beside the write-ahead log may a reader take its time: in rollback
    // mode its lock would hold up every save, and a program's switch to the
    // log. The pass waits for the next occasion.
    if (database && !usesWriteAheadLog(database)) {
        sqlite3_close(database);
        database = nullptr;
    }
    {
        std::lock_guard lock(m_mutex);
        m_cacheReady = m_cacheReady || cache;
        m_workerDatabase = database;
        m_workerCache = cache;
    }
    bool changed = false;
    for (std::size_t i = 0; cache && database && i < lists.size() && !m_stop; ++i) {
        List &list = lists[i];
        if (list.number == 0) {
            list.number = LookupCache::listNumber(cache, list.table, list.column);
            std::lock_guard lock(m_mutex);
            m_lists[i].number = list.number;
        }
        if (list.number > 0 &&
            LookupCache::sync(cache, database, list.number, list.table, list.column, m_stop) ==
                LookupCache::SyncResult::Changed)
            changed = true;
    }
    {
        std::lock_guard lock(m_mutex);
        m_workerDatabase = nullptr;
        m_workerCache = nullptr;
    }
    sqlite3_close(database);
    sqlite3_close(cache);
#ifdef __GLIBC__
    // What the pass freed goes back to the system, not into this thread's
    // arena, where it would count against the program's memory until its end.
    malloc_trim(0);
#endif
    return changed;
}

bool LookupIndex::openCacheForQueries() {
    if (sqlite3_open_v2(QFile::encodeName(m_cachePath).constData(), &m_cache, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(m_cache);
        m_cache = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_cache, 1000);
    sqlite3_exec(m_cache, "PRAGMA query_only=1; PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
    return true;
}

void LookupIndex::noteDatabaseWrites() {
    if (!m_database)
        return;
    Statement statement;
    if (!statement.prepare(*m_database, u"PRAGMA data_version"_s) || statement.step() != SQLITE_ROW)
        return;
    const qint64 version = statement.columnInt64(0);
    if (m_dataVersion != -1 && version != m_dataVersion)
        requestUpdate();
    m_dataVersion = version;
}

QStringList LookupIndex::matches(int handle, const QString &typed, int limit) {
    const QString key = foldText(typed);
    if (key.isEmpty() || limit <= 0)
        return {};
    noteDatabaseWrites();
    List list;
    {
        std::lock_guard lock(m_mutex);
        if (!m_cacheReady || handle < 0 || std::size_t(handle) >= m_lists.size())
            return {};
        list = m_lists[std::size_t(handle)];
    }
    if (list.number <= 0 || (!m_cache && !openCacheForQueries()))
        return {};
    const std::vector<QString> values = verifiedValues(list, key, limit);
    return QStringList(values.begin(), values.end());
}

std::vector<QString> LookupIndex::verifiedValues(const List &list, const QString &key, int limit) {
    std::vector<QString> values;
    // A value that another program or form removed since the worker's last
    // pass is left out: every value offered is one the search can find.
    Statement stored;
    const bool canCheck =
        m_database &&
        stored.prepare(*m_database, u"SELECT 1 FROM %1 WHERE %2 = ?1 LIMIT 1"_s.arg(
                                        quoteIdentifier(list.table), quoteIdentifier(list.column)));
    const auto take = [&](const QByteArray &bytes) {
        const QString value = QString::fromUtf8(bytes);
        if (canCheck) {
            (void)stored.reset();
            (void)stored.bind(1, value);
            if (stored.step() != SQLITE_ROW)
                return;
        }
        values.push_back(value);
    };

    const QString v = LookupCache::valuesTable(list.number);
    const QByteArray keyBytes = key.toUtf8();
    RawQuery prefixed(m_cache, u"SELECT value FROM %1 INDEXED BY %1_key WHERE key >= ?1 AND "
                               "key < ?2 ORDER BY id LIMIT ?3"_s.arg(v));
    prefixed.bind(1, keyBytes);
    prefixed.bind(2, keyBytes + "\xF4\x8F\xBF\xBF"); // past every key that begins with it
    prefixed.bind(3, qint64(limit) + 16);            // room for a few values gone meanwhile
    while (int(values.size()) < limit && prefixed.next())
        take(prefixed.bytes(0));

    // The trigram index needs three characters. A shorter text is looked for
    // in the keys in the list's order, for at most ShortTextRows of them: a
    // rare letter in a long list would otherwise cost a read of the whole list.
    const bool indexed = key.toUcs4().size() >= 3;
    RawQuery contained(
        m_cache,
        indexed
            ? u"SELECT v.value, v.key FROM %2 JOIN %1 AS v ON v.id = %2.rowid "
              "WHERE %2 MATCH ?1 ORDER BY %2.rowid"_s.arg(v, LookupCache::keysTable(list.number))
            : u"SELECT value, key FROM (SELECT value, key FROM %1 ORDER BY id LIMIT ?2) "
              "WHERE instr(key, ?1) > 1"_s.arg(v));
    contained.bind(1, indexed ? phraseOf(key) : keyBytes);
    if (!indexed)
        contained.bind(2, qint64(ShortTextRows));
    while (int(values.size()) < limit && contained.next())
        if (!contained.bytes(1).startsWith(keyBytes))
            take(contained.bytes(0));
    return values;
}

} // namespace Db
