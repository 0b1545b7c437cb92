/*
 * Wraps the system's file lock, LockFileEx on Windows and flock elsewhere, around one handle. The
 * constructor opens it, lock() polls for the lock and the destructor closes it. After a failed
 * open the handle stays negative and lock() returns false.
 */
#include "filelock.h"

#include <QFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace Backup {

FileLock::FileLock(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
#ifdef Q_OS_WIN
    m_handle = ::_open(name.constData(), _O_RDWR | _O_CREAT, 0644);
#else
    // Without O_CLOEXEC a started child program could inherit the handle and keep the lock alive.
    m_handle = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
#endif
}

FileLock::~FileLock() {
    if (m_handle < 0)
        return;
#ifdef Q_OS_WIN
    ::_close(m_handle);
#else
    ::close(m_handle);
#endif
}

bool FileLock::lock(bool exclusive, int waitMs) {
    if (m_handle < 0)
        return false;
    // With waitMs 50 it tries at about 0, 20, 40 and 60 ms, then gives up.
    for (int waited = 0;; waited += 20) {
#ifdef Q_OS_WIN
        OVERLAPPED where = {};
        const bool locked =
            LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(m_handle)),
                       LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, 1,
                       0, &where) != 0;
#else
        const bool locked = ::flock(m_handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
#endif
        if (locked)
            return true;
        if (waited >= waitMs)
            return false;
        QThread::msleep(20);
    }
}

void FileLock::unlock() {
    if (m_handle < 0)
        return;
#ifdef Q_OS_WIN
    // The range must match the one lock() took: one byte at offset 0.
    OVERLAPPED where = {};
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(m_handle)), 0, 1, 0, &where);
#else
    ::flock(m_handle, LOCK_UN);
#endif
}

} // namespace Backup
