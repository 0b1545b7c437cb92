#pragma once

#include "launchersettings.h"
#include "passwordhash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

// A control of a form, found by its name.
template <typename Control = QWidget> Control *control(QWidget *form, const QString &name) {
    return form ? form->findChild<Control *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

// Keeps the launcher's settings in a temporary folder and makes hashing fast.
class SettingsSandbox {
public:
    SettingsSandbox() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        tobiran::setHashLimits(tobiran::smallestHashLimits());
    }

    bool isValid() const {
        return m_dir.isValid() && tobiran::settingsLocation().startsWith(m_dir.path());
    }

    // Forgets everything stored, as on a machine where the launcher never ran.
    void reset() const {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        tobiran::setHashLimits(tobiran::smallestHashLimits());
    }

    QString path() const { return m_dir.path(); }

    // The settings file as it lies on disk.
    static QByteArray fileContents() { return readFile(tobiran::settingsLocation()); }

    static QByteArray readFile(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes a file as another program or a hand edit would, its folder made when missing.
    static bool writeFile(const QString &path, const QByteArray &contents, int mode = 0644) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(contents) == contents.size() && file.flush() &&
               ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
    }

    static QString storedPassword() {
        return tobiran::readSetting(tobiran::passwordValueName()).value_or(QString());
    }
    static QString storedProgram() {
        return tobiran::readSetting(tobiran::programValueName()).value_or(QString());
    }

    static int fileMode(const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777)
                                                                       : -1;
    }

private:
    QTemporaryDir m_dir;
};
