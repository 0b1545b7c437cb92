/*
 * Builds database files, runs a whole start-up on a test directory and reads back what it left
 * there. A test usually prepares the directory first, with an album or an earlier backup, then
 * starts and compares the backup folder or the titles. TerminalLog swaps Qt's message handler for
 * one that collects lines in static storage under a mutex.
 */
#include "startuptesting.h"

#include "notako/core/databasefile.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/startup.h"
#include "notako/testkit/datasources.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// In name order, as QDir lists by default, so filesInBackUp() can be compared with it directly.
const QStringList BackupAlone = {u"ONBAKO.mdb"_s, u"ONBAKO.mdb.checked"_s};

QString backupOf(const TestAppDir &app) {
    return QDir(app.filePath(u"Back Up"_s)).filePath(u"ONBAKO.mdb"_s);
}

QStringList filesInBackUp(const TestAppDir &app) {
    // Hidden files count too, so a leftover whose name starts with a dot is not missed.
    return QDir(app.filePath(u"Back Up"_s)).entryList(QDir::Files | QDir::Hidden);
}

void writeSchema(const QString &path, const QString &schema) {
    sqlite3 *handle = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
    QCOMPARE(sqlite3_exec(handle, schema.toUtf8().constData(), nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(handle);
}

bool startsQuietly(const TestAppDir &app) {
    MessageBox::ScriptedAnswerer answerer;
    const bool started = Startup::runIn(app.path());
    // Waited for while the answerer still lives, so a box shown by the check counts as well.
    BackupCheck::finish();
    return started && answerer.shown().isEmpty();
}

bool makeEarlierBackup(const TestAppDir &app) {
    // mkdir() fails on a folder that exists, so this must come before the first start in that
    // directory.
    return QDir().mkdir(app.filePath(u"Back Up"_s)) &&
           DatabaseFile::backup(app.databasePath(), backupOf(app)).ok();
}

void addAlbum(const TestAppDir &app, const QString &title) {
    app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('%1')"_s.arg(title));
}

QString titlesIn(const QString &path) {
    // The inner query sorts by ID before the titles are joined: "A" and then "B" give "A|B".
    return scalarIn(path, u"SELECT group_concat(タイトル, '|') FROM (SELECT タイトル FROM "
                          u"音楽コレクション ORDER BY アルバムID)"_s);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TerminalLog::TerminalLog() {
    const QMutexLocker lock(&s_mutex);
    s_lines.clear();
    // Qt takes a plain function here, which is why record() and its storage are static.
    m_previous = qInstallMessageHandler(&record);
}

TerminalLog::~TerminalLog() {
    qInstallMessageHandler(m_previous);
}

QString TerminalLog::text() const {
    const QMutexLocker lock(&s_mutex);
    return s_lines.join(u'\n');
}

void TerminalLog::record(QtMsgType, const QMessageLogContext &context, const QString &message) {
    // Messages can come from several threads at once. They are kept and not passed on to the
    // previous handler.
    const QMutexLocker lock(&s_mutex);
    s_lines << QString::fromUtf8(context.category ? context.category : "") + u": "_s + message;
}
