// Starts of NOTAKO in processes of their own: two starts that meet over the
// backup, a request to end while the backup is checked, and what reaches the
// disk before the backup is replaced.
#include "notako/core/databasefile.h"
#include "notako/testkit/datasources.h"
#include "notako/testkit/testappdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QString backUp(const TestAppDir &app) {
    return app.filePath(u"Back Up"_s);
}

QString backupOf(const TestAppDir &app) {
    return QDir(backUp(app)).filePath(u"ONBAKO.mdb"_s);
}

QStringList filesIn(const QString &dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

QStringList partialCopies(const TestAppDir &app) {
    return QDir(backUp(app)).entryList({u"ONBAKO.mdb.partial-*"_s}, QDir::Files | QDir::Hidden);
}

// The large collection in place of the fixture's empty one, and one album
// more, so that its content is new to any backup made of the collection.
bool useBigCollection(const TestAppDir &app) {
    if (!QFile::remove(app.databasePath()) ||
        !QFile::copy(QStringLiteral(BIG_COLLECTION), app.databasePath()))
        return false;
    QFile::setPermissions(app.databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('今回の一枚')"_s);
    return true;
}

QString newestTitleIn(const QString &path) {
    return scalarIn(path,
                    u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID DESC LIMIT 1"_s);
}

bool waitFor(const std::function<bool()> &condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Reads a child's output until a line holds `text`.
bool readUntil(QProcess &child, QByteArray &said, const QByteArray &text, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!said.contains(text) && timer.elapsed() < milliseconds) {
        child.waitForReadyRead(50);
        said += child.readAllStandardOutput();
    }
    return said.contains(text);
}

void startChild(QProcess &child, const TestAppDir &app) {
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(STARTUP_CHILD), {app.path()});
}

} // namespace

class StartupProcessesTest : public QObject {
    Q_OBJECT
private slots:
    // A second start while the first one's copy is being checked leaves that
    // copy alone and makes no backup of its own; a lock left by a start that
    // was killed is taken over, with what that start left behind.
    void twoStartsMeetOverTheBackup_data() {
        QTest::addColumn<int>("firstStart");
        QTest::newRow("the first start is still checking") << int(SIGSTOP);
        QTest::newRow("the first start was killed") << int(SIGKILL);
    }
    void twoStartsMeetOverTheBackup() {
        QFETCH(int, firstStart);
        TestAppDir app;
        QVERIFY(app.isValid());
        QVERIFY(useBigCollection(app));
        QProcess first;
        startChild(first, app);
        QByteArray firstSaid;
        QVERIFY2(readUntil(first, firstSaid, "started 1", 30000), firstSaid.constData());
        QCOMPARE(partialCopies(app).size(), 1);
        ::kill(pid_t(first.processId()), firstStart);
        if (firstStart == SIGKILL)
            QVERIFY(first.waitForFinished(10000));

        QProcess second;
        startChild(second, app);
        QVERIFY(second.waitForFinished(120000));
        const QByteArray secondSaid = second.readAllStandardOutput();
        QCOMPARE(secondSaid, QByteArray("started 1\ndone\n"));

        if (firstStart == SIGSTOP) {
            QCOMPARE(partialCopies(app).size(), 1); // the first start's, untouched
            ::kill(pid_t(first.processId()), SIGCONT);
            QVERIFY(first.waitForFinished(120000));
            firstSaid += first.readAllStandardOutput();
            QCOMPARE(firstSaid, QByteArray("started 1\ndone\n")); // no box: the check passed
        }
        QCOMPARE(filesIn(backUp(app)), (QStringList{u"ONBAKO.mdb"_s, u"ONBAKO.mdb.checked"_s}));
        QCOMPARE(newestTitleIn(backupOf(app)), u"今回の一枚"_s);
        QVERIFY(DatabaseFile::checkSound(backupOf(app)).ok());
    }

    // A request to end (SIGTERM at logout) while the backup is checked ends
    // NOTAKO at once: the check is abandoned, its copy removed, and the
    // earlier backup stays as it was.
    void aRequestToEndStopsTheCheck() {
        TestAppDir app;
        QVERIFY(app.isValid());
        QVERIFY(QFile::remove(app.databasePath()));
        QVERIFY(QFile::copy(QStringLiteral(BIG_COLLECTION), app.databasePath()));
        QFile::setPermissions(app.databasePath(), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(QDir().mkdir(backUp(app)));
        QVERIFY(QFile::copy(app.databasePath(), backupOf(app)));
        app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('今回の一枚')"_s);
        const QString earlierTitle = newestTitleIn(backupOf(app));
        QVERIFY(earlierTitle != u"今回の一枚"_s);
        // NOTAKO itself, from the program directory it works in.
        const QString program = app.filePath(u"NOTAKO"_s);
        QVERIFY(QFile::copy(QStringLiteral(NOTAKO_PROGRAM), program));

        QProcess notako;
        notako.setProcessChannelMode(QProcess::ForwardedChannels);
        notako.start(program, {});
        QVERIFY(notako.waitForStarted());
        QVERIFY(waitFor([&app] { return !partialCopies(app).isEmpty(); }, 30000));
        QTest::qWait(300); // the main menu up, the check begun
        QVERIFY(notako.state() == QProcess::Running);
        ::kill(pid_t(notako.processId()), SIGTERM);
        QVERIFY2(notako.waitForFinished(1000), "NOTAKO still runs a second after SIGTERM");
        QCOMPARE(notako.exitStatus(), QProcess::NormalExit);
        QCOMPARE(notako.exitCode(), 0);
        QCOMPARE(filesIn(backUp(app)), QStringList{u"ONBAKO.mdb"_s});
        QCOMPARE(newestTitleIn(backupOf(app)), earlierTitle);
    }

    // Before the rename makes the copy the backup, the copy is on the disk;
    // after it, the folder's new entry is too: a power cut leaves the earlier
    // backup or the new one, whole.
    void theCopyAndItsFolderReachTheDisk() {
        const QString strace = QStandardPaths::findExecutable(u"strace"_s);
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        TestAppDir app;
        QVERIFY(app.isValid());
        app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('一枚')"_s);
        const QString trace = app.filePath(u"trace.txt"_s);
        QProcess traced;
        // LeakSanitizer cannot work under ptrace; a sanitized build checks leaks elsewhere.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ASAN_OPTIONS"_s,
                           environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        traced.setProcessEnvironment(environment);
        traced.start(strace, {u"-f"_s, u"-y"_s, u"-qq"_s, u"-o"_s, trace, u"-e"_s,
                              u"trace=fsync,fdatasync,rename,renameat,renameat2"_s,
                              QStringLiteral(STARTUP_CHILD), app.path()});
        QVERIFY(traced.waitForFinished(60000));
        QCOMPARE(traced.readAllStandardOutput(), QByteArray("started 1\ndone\n"));
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList calls = QString::fromUtf8(file.readAll()).split(u'\n');
        const QString folder = backUp(app);
        const auto firstCall = [&calls](const std::function<bool(const QString &)> &match) {
            for (int i = 0; i < calls.size(); ++i)
                if (match(calls.at(i)))
                    return i;
            return -1;
        };
        const int rename = firstCall([](const QString &call) {
            return call.contains(u"rename"_s) && call.contains(u"ONBAKO.mdb.partial-"_s);
        });
        const int copyFlushed = firstCall([](const QString &call) {
            return (call.contains(u"fsync("_s) || call.contains(u"fdatasync("_s)) &&
                   call.contains(u"/ONBAKO.mdb.partial-"_s);
        });
        const QString folderFd = u"<"_s + folder + u">)"_s;
        int folderFlushed = -1;
        for (int i = qMax(rename, 0); i < calls.size(); ++i)
            if (calls.at(i).contains(u"fsync("_s) && calls.at(i).contains(folderFd)) {
                folderFlushed = i;
                break;
            }
        QVERIFY2(rename >= 0, "the copy was never renamed");
        QVERIFY2(copyFlushed >= 0 && copyFlushed < rename, "the copy is renamed unflushed");
        QVERIFY2(folderFlushed > rename, "the folder is not flushed after the rename");
    }
};

QTEST_GUILESS_MAIN(StartupProcessesTest)
#include "tst_startupprocesses.moc"
