#include "exportfolder.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {
// Flushes a file or a folder (its entries: what was renamed into it) to the disk.
bool flushToDisk(const QString &path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// Swaps two folders in one step where the system can; `exchanged` tells whether it did.
bool exchange(const QString &a, const QString &b, bool *exchanged) {
    *exchanged = false;
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                    QFile::encodeName(b).constData(), RENAME_EXCHANGE) == 0) {
        *exchanged = true;
        return true;
    }
    // Some file systems cannot exchange; two renames will do there.
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    return true;
#endif
}

QString hidden(const QString &parent, const QString &name, const QString &suffix) {
    return QDir(parent).filePath(u'.' + name + u".notako-csv-"_s + suffix);
}
} // namespace

QString writeProblem(int error, const QString &path) {
#ifdef Q_OS_UNIX
    if (error == ENOSPC || error == EDQUOT)
        return u"ディスクの空き容量が足りないため、%1 を書けませんでした。"
               u"空きを作ってから、もう一度書き出して下さい。"_s.arg(path);
#endif
    return u"%1 を書けませんでした: %2"_s.arg(path, qt_error_string(error));
}

ExportFile::ExportFile(const QString &path)
    : m_file(path) {}

bool ExportFile::open() {
    errno = 0;
    const bool opened =
        m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    m_errno = errno;
    return opened;
}

// Written by the system call itself where there is one: the file device
// loses the reason of a short write on a full disk.
bool ExportFile::write(const char *data, std::size_t size) {
    m_hash.addData(QByteArrayView(data, qsizetype(size)));
    m_bytes += qint64(size);
#ifdef Q_OS_UNIX
    while (size > 0) {
        const ssize_t written = ::write(m_file.handle(), data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_errno = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
#else
    errno = 0;
    const bool written = m_file.write(data, qint64(size)) == qint64(size);
    m_errno = errno;
    return written;
#endif
}

bool ExportFile::finish() {
    errno = 0;
    const bool flushed = flushToDisk(m_file.fileName());
    m_errno = errno;
    m_file.close();
    return flushed;
}

ExportFolder::ExportFolder(const QString &folder, QStringList names)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
    , m_names(std::move(names)) {}

ExportFolder::~ExportFolder() {
    if (!m_staging.isEmpty() && !m_committed)
        QDir(m_staging).removeRecursively();
}

QString ExportFolder::prepare() {
    // A link to a folder stays a link: the folder it leads to is replaced.
    if (const QFileInfo link(m_folder); link.isSymLink() && link.exists())
        m_folder = link.canonicalFilePath();
    const QFileInfo info(m_folder);
    if (info.exists() && !info.isDir())
        return u"%1 はフォルダーではありません。"_s.arg(m_folder);
    if (info.exists()) {
        const QStringList entries = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (!m_names.contains(entry))
                return u"フォルダー %1 には書き出し以外のもの（%2）があります。書き出しは"
                       u"フォルダーを丸ごと入れ替えるので、空のフォルダーか前の書き出しの"
                       u"フォルダーを指定して下さい。"_s.arg(m_folder, entry);
        }
    }
    const QString parent = QFileInfo(m_folder).absolutePath();
    const QString name = QFileInfo(m_folder).fileName();
    if (!QDir().mkpath(parent))
        return u"フォルダー %1 を作れません。"_s.arg(parent);

    m_lock = std::make_unique<QLockFile>(hidden(parent, name, u"lock"_s));
    m_lock->setStaleLockTime(0); // stale only when its program is gone
    if (!m_lock->tryLock(2000))
        return m_lock->error() == QLockFile::LockFailedError
                   ? u"別の notako-csv が %1 に書き出しています。"_s.arg(m_folder)
                   : u"%1 に書き込めません。"_s.arg(parent);

    // Under the lock no other export works here: what is left was killed.
    m_staging = hidden(parent, name, u"new"_s);
    m_old = hidden(parent, name, u"old"_s);
    QDir(m_staging).removeRecursively();
    QDir(m_old).removeRecursively();
    if (!QDir().mkdir(m_staging))
        return u"フォルダー %1 に書き込めません。"_s.arg(parent);
    if (info.exists())
        QFile::setPermissions(m_staging, info.permissions());
    return {};
}

QString ExportFolder::commit() {
    const QString parent = QFileInfo(m_folder).absolutePath();
    if (!flushToDisk(m_staging))
        return u"%1 をディスクに書き込めませんでした。"_s.arg(m_staging);
    bool exchanged = false;
    if (QFileInfo::exists(m_folder)) {
        if (!exchange(m_staging, m_folder, &exchanged))
            return u"%1 を入れ替えられませんでした: %2"_s.arg(m_folder, qt_error_string());
        if (exchanged) {
            // The staging folder now holds the earlier set.
            m_old = m_staging;
        } else if (!QDir().rename(m_folder, m_old)) {
            return u"%1 を入れ替えられませんでした。"_s.arg(m_folder);
        }
    }
    if (!exchanged && !QDir().rename(m_staging, m_folder)) {
        QDir().rename(m_old, m_folder); // the earlier set back in its place
        return u"%1 を入れ替えられませんでした。"_s.arg(m_folder);
    }
    m_committed = true;
    flushToDisk(parent);
    QDir(m_old).removeRecursively();
    return {};
}

} // namespace CsvTool
