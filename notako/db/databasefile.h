#pragma once

#include "status.h"

#include <QString>

// Whole-file operations on a collection database, for the start-up backup.
namespace DatabaseFile {

// Sound means: the SQLite header, a clean quick_check, and the four tables.
db::Status checkSound(const QString &path);

// Copies a consistent snapshot of `source` to `target` with SQLite's online
// backup, through a checked temporary file beside the target that is renamed
// over it only at the end; an earlier `target` survives any failure.
db::Status backup(const QString &source, const QString &target);

} // namespace DatabaseFile
