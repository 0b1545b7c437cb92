#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Small helpers to lay out a fake prefix in a temporary folder.
namespace fixture {

inline bool makeFile(const QString &path) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("MZ") == 2;
}

inline bool makeDir(const QString &path) {
    return QDir().mkpath(path);
}

inline bool makeLink(const QString &target, const QString &link) {
    return QDir().mkpath(QFileInfo(link).path()) && QFile::link(target, link);
}

} // namespace fixture
