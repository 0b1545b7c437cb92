#pragma once

#include <QString>

namespace Db {
class Abandon;
}

// Whole files copied and made durable by the kernel, for the backup.
namespace FileCopy {

// A descriptor that this process already holds on the file at `path` (the
// one SQLite opened), or -1. It must never be closed here: closing any
// descriptor of a file drops every POSIX lock the process holds on it,
// SQLite's own included.
int descriptorOf(const QString &path);

enum class Outcome { Copied, Unavailable, Failed };
// Copies the first `size` bytes of `from` into the empty file `to` without
// passing them through this process: a reflink where the file system offers
// one, else copy_file_range. Unavailable when the kernel or the file system
// offers neither (nothing was written); Failed with `error` set otherwise.
Outcome copyInKernel(int from, int to, qint64 size, QString *error);

// Makes what was written to the file durable (fsync), in steps between which
// `abandon` stops it. False with `error` set when it fails or was abandoned.
bool flushFile(const QString &path, const Db::Abandon *abandon, QString *error);
// Makes the folder's entries durable: a rename in it survives a power cut.
bool flushFolder(const QString &path, QString *error);

} // namespace FileCopy
