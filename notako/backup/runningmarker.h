#pragma once

#include "filelock.h"

#include <QString>

#include <memory>

// Tells whether NOTAKO runs on a program directory. Every running NOTAKO
// holds a shared lock on one file in the generations folder, so several may
// run at once; a restore needs the lock for itself and is refused while any
// other holds it. The system drops a lock when its program ends, however it ends.
namespace Backup::RunningMarker {

// For NOTAKO at its start: holds the shared lock until the program ends,
// waiting a few seconds for a restore that runs. False when it cannot be had.
bool holdForThisProgram(const QString &generationsFolder);

// The lock for a restore, for as long as this object lives. A NOTAKO that
// holds the shared lock itself gives it up meanwhile and takes it back after.
class ExclusiveUse {
public:
    explicit ExclusiveUse(const QString &generationsFolder);
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse &) = delete;
    ExclusiveUse &operator=(const ExclusiveUse &) = delete;
    // False while another NOTAKO runs.
    bool acquired() const { return m_lock != nullptr; }

private:
    std::unique_ptr<FileLock> m_lock;
    bool m_gaveUpOwn = false;
};

} // namespace Backup::RunningMarker
