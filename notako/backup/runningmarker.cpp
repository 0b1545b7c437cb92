/*
 * Keeps a shared lock on the file "running" in one static Held and trades it for an exclusive one
 * during a restore. ExclusiveUse releases the static lock, tries for its own, and takes the shared
 * one back when it fails or ends.
 */
#include "runningmarker.h"

#include "filelock.h"

#include <QDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace Backup {

namespace {

constexpr int HoldWaitMs = 5000;

struct Held {
    QString folder;
    std::unique_ptr<FileLock> lock;
};

Held &held() {
    static Held marker;
    return marker;
}

std::unique_ptr<FileLock> openMarker(const QString &folder) {
    QDir().mkpath(folder);
    auto lock = std::make_unique<FileLock>(QDir(folder).filePath(u"running"_s));
    return lock->isOpen() ? std::move(lock) : nullptr;
}

bool holdsOwn(const QString &folder) {
    return held().lock && held().folder == folder;
}

} // namespace

bool RunningMarker::holdForThisProgram(const QString &generationsFolder) {
    if (holdsOwn(generationsFolder))
        return true;
    Held &marker = held();
    // Assigning drops a marker held for another folder.
    marker = {generationsFolder, openMarker(generationsFolder)};
    if (marker.lock && marker.lock->lock(false, HoldWaitMs))
        return true;
    marker.lock.reset();
    return false;
}

RunningMarker::ExclusiveUse::ExclusiveUse(const QString &generationsFolder) {
    // Locks of one program on two handles of a file exclude each other too.
    m_gaveUpOwn = holdsOwn(generationsFolder);
    if (m_gaveUpOwn)
        held().lock->unlock();
    m_lock = openMarker(generationsFolder);
    if (m_lock && !m_lock->lock(true))
        m_lock.reset();
    // A refused restore takes the shared lock back at once, so this program counts as running
    // again.
    if (!m_lock && m_gaveUpOwn)
        (void)held().lock->lock(false, HoldWaitMs);
}

RunningMarker::ExclusiveUse::~ExclusiveUse() {
    if (!m_lock)
        return;
    // Must go first, or the shared lock would wait for this object's own.
    m_lock.reset();
    if (m_gaveUpOwn)
        (void)held().lock->lock(false, HoldWaitMs);
}

} // namespace Backup
