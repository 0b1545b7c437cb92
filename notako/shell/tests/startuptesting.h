#pragma once

// What the start-up tests share: the backup folder of a test program
// directory, databases made from a changed schema, and the terminal's log.
#include "notako/testkit/testappdir.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

QString backupOf(const TestAppDir &app);
// What the backup folder holds: after every start, the backup alone.
QStringList filesInBackUp(const TestAppDir &app);
// The backup and the hash of the content that last passed the check.
extern const QStringList BackupAlone;
// A database made from the schema with a change to its text.
void writeSchema(const QString &path, const QString &schema);
// A start that shows no message box, its backup check waited for.
bool startsQuietly(const TestAppDir &app);
// A backup from an earlier start, made as a start makes it.
bool makeEarlierBackup(const TestAppDir &app);
void addAlbum(const TestAppDir &app, const QString &title);
QString titlesIn(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// What the program writes to its terminal while one lives, each line as
// "category: message"; from any thread.
class TerminalLog {
public:
    TerminalLog();
    ~TerminalLog();
    QString text() const;

private:
    static void record(QtMsgType, const QMessageLogContext &context, const QString &message);
    inline static QMutex s_mutex;
    inline static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
