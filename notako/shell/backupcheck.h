#pragma once

#include <QString>

// The last step of the start-up backup, run after the main menu shows: the
// copy is checked on a thread of its own and only then replaces the earlier
// backup. A copy that fails the check is removed, the earlier backup stays,
// and the user is told.
namespace BackupCheck {

void start(const QString &copyPath, const QString &target);
// Waits for a running check and tells its outcome; nothing when none runs.
void finish();
// What the program does before it ends: a check still running is waited for
// under a small progress window whose 中止 abandons it (the copy is removed,
// the earlier backup stays); the copy is never left half-checked.
void finishBeforeExit();
bool isRunning();

// "データベースが壊れている可能性があります。..." : what the user is told.
QString damagedMessage();

} // namespace BackupCheck
