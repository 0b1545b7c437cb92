#pragma once

#include <QString>
#include <QStringList>

// One start of NOTAKO as the user makes it, in a process of its own so that it
// can run as another user or inside a mount of its own: the start-up in the
// given program directory, then, when the main menu came up, a new title typed
// into CD_WRITE and saved. What may befall the files once the form is open:
enum class Meanwhile {
    Nothing,
    FillDisk, // the disk fills up; after the failed save the filler goes and 保存 is pressed again
    Damage,   // every page of the database after the first is overwritten with random bytes
};
// Prints what the user saw, one line each:
//   started <0|1>
//   box     <start|save|retry> <style> <text; CR, LF and backslash as \r, \n, \\>
//   title   <what the title box holds after the save>
int startAndSave(const QString &appDir, Meanwhile meanwhile);

// Parsed from that output.
struct StartAndSave {
    bool started = false;
    QStringList boxes[3]; // by phase: start, save, retry
    QString title;
    static StartAndSave parse(const QByteArray &output);
};
