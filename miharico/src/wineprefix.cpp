#include "wineprefix.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace miharico {

namespace {

// The folder a drive letter maps to: the prefix's dosdevices entry ("c:") when
// there is one, even if it points nowhere; otherwise drive_c for C: alone.
QString driveRoot(const QString &prefixDir, QChar driveLetter) {
    const QChar letter = driveLetter.toLower();
    const QFileInfo device(prefixDir + u"/dosdevices/"_s + letter + u':');
    if (device.exists() || device.isSymLink())
        return device.isDir() ? device.filePath() : QString();
    if (letter == u'c') {
        const QFileInfo driveC(prefixDir + u"/drive_c"_s);
        if (driveC.isDir())
            return driveC.filePath();
    }
    return {};
}

// The entry of dir whose name matches name: the exact spelling first, then the
// first one (in sorted order) that differs only in letter case.
QString findEntry(const QString &dir, const QString &name) {
    if (QFileInfo::exists(dir + u'/' + name))
        return name;
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

QString winePrefixDir() {
    const QString fromEnvironment = qEnvironmentVariable("WINEPREFIX");
    if (!fromEnvironment.isEmpty())
        return QDir::isAbsolutePath(fromEnvironment) ? QDir::cleanPath(fromEnvironment) : QString();
    return QDir::homePath() + u"/.wine"_s;
}

QString resolveWinePath(const QString &prefixDir, const QString &windowsPath) {
    static const QRegularExpression drivePath(u"^([A-Za-z]):[\\\\/](.*)$"_s);
    const QRegularExpressionMatch match = drivePath.match(windowsPath);
    if (prefixDir.isEmpty() || !match.hasMatch())
        return {};
    QString path = driveRoot(prefixDir, match.captured(1).at(0));
    if (path.isEmpty())
        return {};
    static const QRegularExpression separators(u"[\\\\/]"_s);
    const QStringList components = match.captured(2).split(separators, Qt::SkipEmptyParts);
    if (components.isEmpty())
        return {};
    for (int i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        // Stepping up could leave the drive; the checked paths never need it.
        if (component == u"."_s || component == u".."_s)
            return {};
        // Every component but the last must be a folder to look into.
        if (i > 0 && !QFileInfo(path).isDir())
            return {};
        const QString entry = findEntry(path, component);
        if (entry.isEmpty())
            return {};
        path += u'/' + entry;
    }
    return path;
}

bool wineFileExists(const QString &prefixDir, const QString &windowsPath) {
    const QString hostPath = resolveWinePath(prefixDir, windowsPath);
    return !hostPath.isEmpty() && QFileInfo(hostPath).isFile();
}

} // namespace miharico
