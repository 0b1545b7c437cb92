#include "filecopy.h"

#include "abandon.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_UNIX
QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
#endif

} // namespace

int FileCopy::descriptorOf(const QString &path) {
#ifdef Q_OS_LINUX
    struct stat wanted = {};
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return -1;
    const QStringList open = QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::System);
    for (const QString &name : open) {
        bool number = false;
        const int fd = name.toInt(&number);
        struct stat found = {};
        if (number && ::fstat(fd, &found) == 0 && found.st_dev == wanted.st_dev &&
            found.st_ino == wanted.st_ino && (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY)
            return fd;
    }
#else
    Q_UNUSED(path);
#endif
    return -1;
}

FileCopy::Outcome FileCopy::copyInKernel(int from, int to, qint64 size, QString *error) {
#ifdef Q_OS_LINUX
    // A reflink shares the blocks until either file changes: no data moves.
    if (::ioctl(to, FICLONE, from) == 0)
        return Outcome::Copied;
    loff_t in = 0;
    loff_t out = 0;
    while (in < size) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, size_t(size - in), 0);
        if (copied > 0)
            continue;
        if (copied < 0 && errno == EINTR)
            continue;
        // Not offered between these files (another file system, an old kernel).
        if (in == 0 && copied < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return Outcome::Unavailable;
        *error = copied == 0 ? u"the file ended early"_s : lastError();
        return Outcome::Failed;
    }
    return Outcome::Copied;
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(size);
    Q_UNUSED(error);
    return Outcome::Unavailable;
#endif
}

bool FileCopy::flushFile(const QString &path, const Db::Abandon *abandon, QString *error) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = lastError();
        return false;
    }
    bool ok = true;
#ifdef Q_OS_LINUX
    // A large copy reaches the disk in steps, so that a request to end need
    // not wait for all of it; the fsync below then has little left to do.
    constexpr off_t Step = 64 << 20;
    struct stat info = {};
    if (::fstat(fd, &info) == 0) {
        for (off_t offset = 0; ok && offset < info.st_size; offset += Step) {
            if (abandon && abandon->requested()) {
                *error = u"abandoned"_s;
                ok = false;
            } else if (::sync_file_range(fd, offset, Step,
                                         SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                             SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
                       errno != ENOSYS && errno != EINVAL) {
                *error = lastError();
                ok = false;
            }
        }
    }
#else
    Q_UNUSED(abandon);
#endif
    if (ok && ::fsync(fd) != 0) {
        *error = lastError();
        ok = false;
    }
    ::close(fd);
    return ok;
#else
    // Elsewhere the system's own rules of durability hold.
    Q_UNUSED(path);
    Q_UNUSED(abandon);
    Q_UNUSED(error);
    return true;
#endif
}

bool FileCopy::flushFolder(const QString &path, QString *error) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = lastError();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        *error = lastError();
    ::close(fd);
    return ok;
#else
    // A rename on NTFS is journalled with the folder; nothing to flush.
    Q_UNUSED(path);
    Q_UNUSED(error);
    return true;
#endif
}
