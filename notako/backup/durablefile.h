#pragma once

#include "notako/core/status.h"

#include <QByteArray>
#include <QString>

class QFile;

// Writes that survive a power cut or a kill: the data reaches the disk before
// a rename makes it visible, and the folder's entry reaches it after.
namespace Backup::Durable {

// Flushes Qt's buffer and the file's data to the disk.
Db::Status syncFile(QFile &file);
// Flushes a folder's entries (a rename or a removal in it) to the disk.
void syncFolder(const QString &folder);
// Renames over `to` in one step and flushes the folder.
Db::Status rename(const QString &from, const QString &to);
// Writes `bytes` to `path` through a temporary file beside it: after a kill
// the file is either the old one or the new one, never a mixture.
Db::Status writeFile(const QString &path, const QByteArray &bytes);

// The suffix of every file that is not yet part of the store; such a file is a
// leftover of a write that was killed and is removed by the next write.
inline constexpr auto PartialSuffix = ".partial";

Db::Status fail(const QString &message);

} // namespace Backup::Durable
