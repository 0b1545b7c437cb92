#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The last step of the start-up backup, run after the main menu shows: the
// copy is made durable and checked on a thread of its own at idle priority,
// and only then replaces the earlier backup. A copy that fails the check is
// removed, the earlier backup stays, and the user is told.
namespace BackupCheck {

// Takes over the backup's lock, held since the copy began; it is released
// when the check has ended.
void start(const QString &copyPath, const QString &target, std::unique_ptr<QLockFile> lock);
// Waits for a running check and tells its outcome; nothing when none runs.
void finish();
// What the program does before it ends, and when it is asked to end: a check
// still running is abandoned at once (the copy is removed, the earlier backup
// stays), never left half-done.
void finishBeforeExit();
bool isRunning();

// "データベースが壊れている可能性があります。..." : what the user is told.
QString damagedMessage();

} // namespace BackupCheck
