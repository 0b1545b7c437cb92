#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace miharico {

// Number of libraries checked, and the index of the one that lives in the
// shared DAO folder instead of the system directory.
constexpr int LibraryCount = 21;
constexpr int DaoIndex = 8;

// Tells whether an ordinary file exists at a Windows path.
using PathTest = std::function<bool(const QString &windowsPath)>;
// Receives each result as soon as that library has been tested.
using ResultSink = std::function<void(int index, bool found)>;

// File names in label order; the checks run in this same order.
const QStringList &libraryFileNames();

// The Windows path tested for each library, in test order, given the
// system directory text (no trailing backslash).
QStringList libraryPaths(const QString &systemDirectory);

// Tests every library in order and reports each result before the next test.
void checkLibraries(const QString &systemDirectory, const PathTest &fileExists,
                    const ResultSink &report);

} // namespace miharico
