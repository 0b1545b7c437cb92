#include "launchersettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace tobiran {

namespace {

const QString &application() {
    static const QString name = u"DOR_AVA"_s;
    return name;
}

const QString &section() {
    static const QString name = u"Startup"_s;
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
    settings->beginGroup(section());
    return settings;
}

std::optional<QString> asText(const QVariant &value) {
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

#ifndef Q_OS_WIN
// QSettings serves only as the codec of the file's text, on a private copy. Working on the file
// itself, its process-wide cache would hold on to a value that never reached the disk, show it
// to the next reader as stored, and write it out with some later value.
class PrivateCopy {
public:
    explicit PrivateCopy(const QByteArray &contents) {
        m_ok = m_file.open() && m_file.write(contents) == contents.size() && m_file.flush();
        m_file.close();
    }

    bool isValid() const { return m_ok; }
    std::unique_ptr<QSettings> settings() const {
        auto settings = std::make_unique<QSettings>(m_file.fileName(), QSettings::IniFormat);
        settings->beginGroup(section());
        return settings;
    }
    // Read by name: QSettings has renamed a new file into its place.
    std::optional<QByteArray> contents() const {
        QFile file(m_file.fileName());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

private:
    QTemporaryFile m_file;
    bool m_ok = false;
};

bool isSymbolicLink(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The file as it lies on disk: empty when there is none, nothing when it cannot be read or
// is no plain file (a folder, or a pipe that would never end).
std::optional<QByteArray> fileContents(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QString> readFromFile(const QString &name) {
    // A file that cannot be read holds nothing the launcher can use, as on first use; a
    // registration there fails and says so.
    const std::optional<QByteArray> contents = fileContents(settingsLocation());
    if (!contents || contents->isEmpty())
        return notSetText();
    const PrivateCopy copy(*contents);
    if (copy.isValid())
        return asText(copy.settings()->value(name, notSetText()));
    // No room for a copy (a full temporary folder): the file itself, which this launcher never
    // writes through QSettings, so no unsaved value can be waiting there.
    return asText(openSettings()->value(name, notSetText()));
}

// The file holds the password hash: it is written readable by its owner only, through a
// temporary file renamed into place; whether that worked is for the reader to see. A symbolic link
// in its place is refused: writing would overwrite whatever file it points to, and replacing it
// would undo what its owner set up.
void writeToFile(const QString &name, const QString &value) {
    const QString path = settingsLocation();
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(QFileInfo(dir).absolutePath());
        QDir().mkdir(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Read, change and write back as one step, against other threads and other copies of the
    // launcher alike.
    static QMutex threads;
    const QMutexLocker threadLock(&threads);
    QLockFile processLock(path + u".lock"_s);
    if (!processLock.tryLock(5000) || isSymbolicLink(path))
        return;

    const std::optional<QByteArray> old = fileContents(path);
    if (!old)
        return;
    PrivateCopy copy(*old);
    if (!copy.isValid())
        return;
    {
        const auto settings = copy.settings();
        settings->setValue(name, value);
        // A format error only says that the old text did not read as settings: it is replaced.
        settings->sync();
        if (settings->status() == QSettings::AccessError)
            return;
    }
    const std::optional<QByteArray> contents = copy.contents();
    QSaveFile file(path);
    if (contents && file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(*contents) == contents->size())
        file.commit();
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

std::optional<QString> readSetting(const QString &name) {
#ifdef Q_OS_WIN
    return asText(openSettings()->value(name, notSetText()));
#else
    return readFromFile(name);
#endif
}

bool writeSetting(const QString &name, const QString &value) {
#ifdef Q_OS_WIN
    {
        const auto settings = openSettings();
        settings->setValue(name, value);
        settings->sync();
    }
#else
    writeToFile(name, value);
#endif
    // What counts is what was stored, whatever the steps reported.
    return readSetting(name) == value;
}

QString settingsLocation() {
    return openSettings()->fileName();
}

} // namespace tobiran
