#pragma once

#include <QString>

// An advisory lock on a file, shared or exclusive, that the system drops
// when its holder ends, however it ends: a killed program never leaves one
// behind to be judged stale.
namespace Backup {

class FileLock {
public:
    // Opens (creates) the file; takes no lock yet.
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isOpen() const { return m_handle >= 0; }
    // Tries for up to `waitMs` (0: once); false when another holds a lock in the way.
    bool lock(bool exclusive, int waitMs = 0);
    void unlock();

private:
    int m_handle = -1;
};

} // namespace Backup
