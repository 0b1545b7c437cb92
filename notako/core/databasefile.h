#pragma once

#include "status.h"

#include <QString>

#include <memory>

class QLockFile;

namespace Db {
class Abandon;
}

// Whole-file operations on a collection database, for the start-up backup.
namespace DatabaseFile {

// The quick part of soundness: the file, the SQLite header, and the four
// tables as the forms need them. A failure's message names the cause for the
// user, in Japanese.
Db::Status checkStructure(const QString &path);

// Sound means: the structure above, and an integrity check that also compares
// every index with its table. A copy is checked as it lies, without a lock or
// a journal, so checking it leaves nothing beside it.
// A check stops at once, and fails, when `abandon` is requested (from any thread).
Db::Status checkSound(const QString &path, Db::Abandon *abandon = nullptr);

// Copies the committed state of `source` into a new temporary file beside
// `target` (whose name starts with the target's and ends ".partial-" and a
// few letters), and gives its path. The file is copied as it lies, by the
// kernel where it can, while a write lock with an empty log keeps it from
// changing; when another program keeps the log from being emptied, SQLite's
// online backup copies instead.
Db::Status copyToTemporary(const QString &source, const QString &target, QString *copyPath);

// Makes a copy durable, checks it, renames it over `target` and makes the
// rename durable; `target` is replaced only by a sound copy, and an unsound or
// abandoned copy is removed. A copy whose content is one that passed the check
// before (its hash is recorded beside `target`) is not checked again; then
// `unchanged` is set.
Db::Status replaceWithCopy(const QString &copyPath, const QString &target,
                           Db::Abandon *abandon = nullptr, bool *unchanged = nullptr);

// The lock that one start holds on the backup across its copy, check and
// rename; nothing when it cannot be had, and then `heldElsewhere` tells
// whether another running program holds it. A lock left by a program that has
// ended is taken over.
std::unique_ptr<QLockFile> lockBackup(const QString &target, bool *heldElsewhere = nullptr);
// Where the lock and the hash of the last checked content lie beside `target`.
QString lockPath(const QString &target);
QString checkedHashPath(const QString &target);

// Removes what an interrupted backup left beside `target`: temporary copies
// and any journal or log, which never belong beside a backup. Only while the
// lock is held: another start's copy may be in the making otherwise.
void removeLeftovers(const QString &target);

// All of it in one call: lock, structure, copy, check, rename.
Db::Status backup(const QString &source, const QString &target);

} // namespace DatabaseFile
