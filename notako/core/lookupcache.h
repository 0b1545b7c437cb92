#pragma once

#include <QString>

#include <atomic>
#include <string>

struct sqlite3;

namespace Db::LookupCache {

// The file that keeps the folded keys of the lookup lists, beside the database
// and derived from it only: deleting it costs one rebuild, nothing else.
//
// For each list (one column of one table) it holds every distinct non-empty
// value once with its folded key, numbered in the list's own order (the
// database's order of the values) with gaps, so a value added later takes a
// number between its neighbours and "in the list's order" stays "by number".
// A trigram full-text index over the keys finds the values that contain a
// typed text of three or more characters without reading the list; an index
// on the key finds those that begin with it.
QString pathFor(const QString &databasePath);

// Opens (creating or, when it was made for other rules, emptying) the cache
// file; null when it cannot be written. Waits for other programs' locks.
sqlite3 *open(const QString &cachePath, QString *error);

// The number of a list's tables ("v3", "k3"), made when missing; -1 on failure.
int listNumber(sqlite3 *cache, const QString &table, const QString &column);

enum class SyncResult { Unchanged, Changed, Failed, Stopped };

// Brings one list up to date with the column as stored now: the values that
// came are added, those that went are removed; a list that differs in much
// (or was never built) is rebuilt whole. One transaction on the cache, so
// readers see the list before or after, never between.
SyncResult sync(sqlite3 *cache, sqlite3 *database, int list, const QString &table,
                const QString &column, const std::atomic_bool &stop);

// The tables of a list, for the queries.
inline QString valuesTable(int list) {
    return QStringLiteral("v%1").arg(list);
}
inline QString keysTable(int list) {
    return QStringLiteral("k%1").arg(list);
}

} // namespace Db::LookupCache
