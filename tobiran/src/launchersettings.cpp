#include "launchersettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

using namespace Qt::StringLiterals;

namespace tobiran {

namespace {

const QString &application() {
    static const QString name = u"DOR_AVA"_s;
    return name;
}

std::unique_ptr<QSettings> openSettings() {
#ifdef Q_OS_WIN
    // The platform's per-user key for settings kept by application, section and value name, so
    // that the values an earlier install left behind are found.
    auto settings = std::make_unique<QSettings>(
        u"HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\"_s + application(),
        QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                application(), application());
    // Only the user's own file counts: a system-wide file must not supply a password.
    settings->setFallbacksEnabled(false);
#endif
    settings->beginGroup(u"Startup"_s);
    return settings;
}

#ifndef Q_OS_WIN
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file holds the password hash: it is created readable by its owner only, and the rewrite
// keeps the mode of the file it replaces.
bool prepareOwnerOnlyFile(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString dir = info.absolutePath();
        if (!QFileInfo::exists(dir)) {
            QDir().mkpath(QFileInfo(dir).absolutePath());
            QDir().mkdir(dir, ownerOnly | QFileDevice::ExeOwner);
        }
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
    }
    return info.isFile() && QFile::setPermissions(path, ownerOnly);
}
#endif

} // namespace

QString passwordValueName() {
    return u"KAGINO"_s;
}
QString programValueName() {
    return u"DIR"_s;
}
QString notSetText() {
    return u"ERROR"_s;
}

QString readSetting(const QString &name) {
    return openSettings()->value(name, notSetText()).toString();
}

bool writeSetting(const QString &name, const QString &value) {
#ifndef Q_OS_WIN
    if (!prepareOwnerOnlyFile(settingsLocation()))
        return false;
#endif
    const auto settings = openSettings();
    settings->setValue(name, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QString settingsLocation() {
    return openSettings()->fileName();
}

} // namespace tobiran
