#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

// NOTAKO's side of the dated generations in "Back Up/Generations": marking
// the program as running, keeping the checked backup as a generation on the
// backup check's thread, telling the user once when that fails, and offering
// a restore when the start-up finds the database damaged.
namespace GenerationKeeping {

// At the start, once the backup copy is made: holds the running marker (a
// restore from a terminal is refused meanwhile) and removes what a killed
// restore left beside the database.
void atStartup();

// On the check's thread, after the checked copy replaced `backup`: keeps it
// as a generation when the data changed since the newest one.
void keepCheckedBackup(const QString &backup, const std::atomic_bool *abandon);
// On the GUI thread once that has ended: a failure is told once.
void tellOutcome();
// The time a generation is said to be taken; tests set days of their own.
QDateTime now();
void setClockForTests(std::function<QDateTime()> clock);
// "データベースのバックアップを世代として保存できませんでした。..."
QString failedMessage();

// When the database cannot be used at the start: unless another program
// only holds it locked, offers the newest sound generation (Yes/No). True
// once it is restored and the start may go on.
bool offerRestoreAtStartup();

} // namespace GenerationKeeping
