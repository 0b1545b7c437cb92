#pragma once

#include <QString>

// NOTAKO's start-up: the file locations, the backup of the database, and the
// main menu.
namespace Startup {

// The directory of the executable named by a full native path, without a
// trailing separator ("C:" for a program in the root of drive C). Backslashes
// separate in Windows paths; a path that starts with "/" uses "/" only.
QString appDirFromExecutable(const QString &nativePath);
// Joins a directory and a name with the platform's separator.
QString joinPath(const QString &dir, const QString &name);

// Sets AppDir and the paths derived from it (DatabasePath, BackupDir,
// HelpFilePath); nothing is read or written.
void setPaths(const QString &appDir);

// The whole start-up for the running executable: paths, backup, main menu.
// Returns false after the failure message; no form is then open.
bool run();
// The same for a program directory given by the caller.
bool runIn(const QString &appDir);

// "起動出来ません。ハードディスクの" CR "容量などを確認して下さい。"
QString failureMessage();

} // namespace Startup
