#include "runningmarker.h"

#include <QDir>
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

using namespace Qt::StringLiterals;

namespace backup {

namespace {

constexpr int HoldWaitMs = 5000;

struct Held {
    QString folder;
    int handle = -1;
};

Held &held() {
    static Held marker;
    return marker;
}

int openMarker(const QString &folder) {
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(u"running"_s));
#ifdef Q_OS_WIN
    return ::_open(path.constData(), _O_RDWR | _O_CREAT, 0644);
#else
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
#endif
}

void closeMarker(int handle) {
#ifdef Q_OS_WIN
    ::_close(handle);
#else
    ::close(handle);
#endif
}

// Never waits: false when another program holds a lock in the way.
bool lock(int handle, bool exclusive) {
#ifdef Q_OS_WIN
    OVERLAPPED where = {};
    return LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(handle)),
                      LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, 1,
                      0, &where) != 0;
#else
    return ::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
#endif
}

void unlock(int handle) {
#ifdef Q_OS_WIN
    OVERLAPPED where = {};
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(handle)), 0, 1, 0, &where);
#else
    ::flock(handle, LOCK_UN);
#endif
}

bool lockShared(int handle) {
    for (int waited = 0; waited < HoldWaitMs; waited += 50) {
        if (lock(handle, false))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

bool RunningMarker::holdForThisProgram(const QString &generationsFolder) {
    Held &marker = held();
    if (marker.handle >= 0 && marker.folder == generationsFolder)
        return true;
    if (marker.handle >= 0)
        closeMarker(marker.handle);
    marker = {generationsFolder, openMarker(generationsFolder)};
    if (marker.handle >= 0 && lockShared(marker.handle))
        return true;
    if (marker.handle >= 0)
        closeMarker(marker.handle);
    marker.handle = -1;
    return false;
}

RunningMarker::ExclusiveUse::ExclusiveUse(const QString &generationsFolder) {
    Held &marker = held();
    m_gaveUpOwn = marker.handle >= 0 && marker.folder == generationsFolder;
    if (m_gaveUpOwn)
        unlock(marker.handle);
    m_handle = openMarker(generationsFolder);
    if (m_handle >= 0 && !lock(m_handle, true)) {
        closeMarker(m_handle);
        m_handle = -1;
    }
    if (m_handle < 0 && m_gaveUpOwn)
        (void)lockShared(marker.handle);
}

RunningMarker::ExclusiveUse::~ExclusiveUse() {
    if (m_handle < 0)
        return;
    closeMarker(m_handle);
    if (m_gaveUpOwn)
        (void)lockShared(held().handle);
}

} // namespace backup
