#pragma once

#include "status.h"

#include <QString>

#include <atomic>

// Whole-file operations on a collection database, for the start-up backup.
namespace DatabaseFile {

// The quick part of soundness: the file, the SQLite header, and the four
// tables with the schema's columns in the schema's order.
db::Status checkStructure(const QString &path);

// Sound means: the structure above, and an integrity check that also compares
// every index with its table. A copy is checked as it lies, without a lock or
// a journal, so checking it leaves nothing beside it.
// A check stops early, and fails, once `abandon` is set (from any thread).
db::Status checkSound(const QString &path, const std::atomic_bool *abandon = nullptr);

// Copies the committed state of `source` into a new temporary file beside
// `target` (whose name starts with the target's and ends ".partial-" and a
// few letters), and gives its path. The file is copied as it lies while a
// write lock with an empty log keeps it from changing; when another program
// keeps the log from being emptied, SQLite's online backup copies instead.
db::Status copyToTemporary(const QString &source, const QString &target, QString *copyPath);

// Checks a copy and renames it over `target`, which is replaced only by a
// sound copy; an unsound or interrupted copy is removed.
db::Status replaceWithCopy(const QString &copyPath, const QString &target,
                           const std::atomic_bool *abandon = nullptr);

// Removes what an interrupted backup left beside `target`: temporary copies
// and any journal or log, which never belong beside a backup.
void removeLeftovers(const QString &target);

// All of it in one call: structure, copy, check, rename.
db::Status backup(const QString &source, const QString &target);

} // namespace DatabaseFile
