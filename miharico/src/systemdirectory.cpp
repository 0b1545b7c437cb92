#include "systemdirectory.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <string>
#else
#include "wineprefix.h"
#endif

using namespace Qt::StringLiterals;

namespace miharico {

#ifdef Q_OS_WIN

namespace {

// Asks for the length first, so a long system path is never cut short.
QString windowsSystemDirectory() {
    const UINT needed = GetSystemDirectoryW(nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring buffer(needed, L'\0');
    const UINT length = GetSystemDirectoryW(buffer.data(), needed);
    if (length == 0 || length >= needed)
        return {};
    return QString::fromWCharArray(buffer.data(), int(length));
}

// Only ordinary files count: directories and hidden or system files do not.
bool windowsFileExists(const QString &path) {
    const DWORD attributes = GetFileAttributesW(path.toStdWString().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    constexpr DWORD excluded =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & excluded) == 0;
}

} // namespace

SystemDirectory platformSystemDirectory() {
    const QString path = windowsSystemDirectory();
    if (path.isEmpty())
        return {path, [](const QString &) { return false; }};
    return {path, windowsFileExists};
}

#else

SystemDirectory platformSystemDirectory() {
    const QString prefix = winePrefixDir();
    return {u"C:\\windows\\system32"_s,
            [prefix](const QString &windowsPath) { return wineFileExists(prefix, windowsPath); }};
}

#endif

} // namespace miharico
