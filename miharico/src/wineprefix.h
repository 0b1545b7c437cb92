#pragma once

#include <QString>

namespace miharico {

// The Wine prefix of this user: WINEPREFIX when set, else ~/.wine. Empty when
// WINEPREFIX is not an absolute path, which Wine itself refuses.
QString winePrefixDir();

// Host path of a Windows path ("X:\dir\file") inside the prefix, found through
// the prefix's drive mapping and matched component by component without regard
// to letter case. Empty when any part of it does not exist.
QString resolveWinePath(const QString &prefixDir, const QString &windowsPath);

// Whether the Windows path names an ordinary file (not a directory) in the prefix.
bool wineFileExists(const QString &prefixDir, const QString &windowsPath);

} // namespace miharico
