#pragma once

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace Db {

class Connection;

// Finds the stored values of lookup lists by a typed text, folded (see
// foldText): those whose key contains the typed text's key, the ones that
// begin with it first, then the rest, each group in the list's order.
//
// The folded keys live in a cache file beside the database (see lookupcache.h),
// never in the database itself, which other programs share. A worker thread of
// its own, with its own connections, brings the cache up to date with the
// database when a list is first asked for, after NOTAKO writes the list's
// table, when another program has written the file, and at every lookup
// refresh (it reads the database only while the file uses the write-ahead
// log); a query never waits for it and never reads a whole table. Between
// a change and the worker's next pass, a value no longer stored is left out
// of what a query gives; a value newly stored shows from the next pass on.
class LookupIndex : public QObject {
    Q_OBJECT
public:
    // The one index of a database file, made on first use.
    static std::shared_ptr<LookupIndex> forDatabase(const QString &databasePath);
    ~LookupIndex() override;

    // How many values of a list a text of one or two characters is looked for
    // in beyond those that begin with it (every value from three characters on).
    static constexpr int ShortTextRows = 16384;

    // A list to keep; returns its handle for matches().
    int addList(const QString &table, const QString &column);
    // At most `limit` stored values for `typed`, best first; none for a text
    // that folds to nothing, or while the list has not been built yet.
    QStringList matches(int list, const QString &typed, int limit);
    // Asks the worker to compare every list with the database again.
    void requestUpdate();
    // Blocks until the worker has nothing left to do (tests, benchmarks).
    void waitUntilCurrent();

signals:
    // The worker changed a list: what was offered may be out of date.
    void listsChanged();

private:
    explicit LookupIndex(const QString &databasePath);
    struct List {
        QString table;
        QString column;
        int number = 0; // in the cache file, once the worker has made it
    };
    void work();
    bool updateLists(std::vector<List> &lists);
    bool openCacheForQueries();
    void noteDatabaseWrites();
    bool isListed(const QString &table);
    void takeOwnWrites();
    std::vector<QString> verifiedValues(const List &list, const QString &key, int limit);

    const QString m_databasePath;
    const QString m_cachePath;
    std::shared_ptr<Connection> m_database; // NOTAKO's own connection, for the checks
    sqlite3 *m_cache = nullptr;             // the GUI thread's reader of the cache
    qint64 m_dataVersion = -1;
    bool m_ownWritePending = false;

    std::mutex m_mutex; // guards what follows, shared with the worker
    std::condition_variable m_wake;
    std::vector<List> m_lists;
    bool m_updateWanted = false;
    bool m_working = false;
    bool m_stopping = false;
    bool m_cacheReady = false;
    // The worker's connections while it has them, so that stopping can
    // interrupt a statement that runs long.
    sqlite3 *m_workerDatabase = nullptr;
    sqlite3 *m_workerCache = nullptr;
    std::atomic_bool m_stop{false};
    std::thread m_worker;
};

} // namespace Db
