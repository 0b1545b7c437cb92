// Damaged and odd files at start-up and during use: each gives a clear
// message, never a crash, and never replaces the last good backup. Every case
// runs in a child process, as an unprivileged user where permissions are the
// point (root passes every permission check), or inside a mount namespace of
// its own for a read-only file system and a full disk (a small tmpfs).
#include "startandsave.h"

#include "notako/core/databasefile.h"
#include "notako/core/schema.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/startup.h"
#include "notako/testkit/datasources.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr uid_t Nobody = 65534;

// The start's one message: the fixed text, then the cause on a line of its own.
bool isRefusal(const QStringList &boxes) {
    return boxes.size() == 1 && boxes.first().startsWith(Startup::failureMessage() + u"\r\n"_s);
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(13);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

void chownAll(const QString &path, uid_t owner) {
    QVERIFY(::chown(QFile::encodeName(path).constData(), owner, owner) == 0);
    if (!QFileInfo(path).isDir())
        return;
    for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        chownAll(entry.filePath(), owner);
}

} // namespace

class DamagedFilesTest : public QObject {
    Q_OBJECT
private slots:
    void oddFiles_data();
    void oddFiles();
    void damagedWhileInUse();
    void aFolderWhereTheBackupGoes();

private:
    // Runs the child to its end; a null output when it crashed or hung.
    static StartAndSave run(QStringList command, QByteArray *output);
    // Shell script around the child: $1 program directory, $2 this
    // executable, $3 the directory the results are copied to.
    static QString wrapperFor(const QString &mount);
};

void DamagedFilesTest::oddFiles_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("runAs");    // "root" or "nobody"
    QTest::addColumn<QString>("mount");    // "", "read-only", "full", "full later"
    QTest::addColumn<QString>("start");    // "refused", "damaged", "refused or damaged", "ok"
    QTest::addColumn<QString>("saveSays"); // what the failed save says; "" when it is stored
    const auto row = [](const char *name, const char *damage, const char *runAs, const char *mount,
                        const char *start, const QString &saveSays) {
        QTest::newRow(name) << QString::fromLatin1(damage) << QString::fromLatin1(runAs)
                            << QString::fromLatin1(mount) << QString::fromLatin1(start) << saveSays;
    };
    row("sound file", "", "root", "", "ok", QString());
    row("empty file", "empty", "root", "", "refused", QString());
    row("truncated file", "truncated", "root", "", "refused or damaged", QString());
    row("random bytes", "random", "root", "", "refused", QString());
    row("random pages after the first", "random pages", "root", "", "refused or damaged",
        QString());
    row("a directory named ONBAKO.mdb", "directory", "root", "", "refused", QString());
    row("read-only database", "read-only file", "nobody", "", "ok", u"読み取り専用"_s);
    row("read-only program directory", "read-only directory", "nobody", "", "ok",
        u"読み取り専用"_s);
    row("read-only file system", "", "root", "read-only", "refused", QString());
    row("full disk at start", "", "root", "full", "refused", QString());
    row("disk full while in use", "", "root", "full later", "ok", u"空き容量"_s);
}

QString DamagedFilesTest::wrapperFor(const QString &mount) {
    if (mount == u"read-only")
        return u"mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
               u"exec \"$2\" --child \"$1\""_s;
    // The disk is a tmpfs of its own, gone when the child ends: what the child
    // left in it is copied out for the checks.
    const QString fillNow = mount == u"full" ? u"dd if=/dev/zero of=\"$1/filler\" bs=64k "
                                               u"2>/dev/null; "_s
                                             : QString();
    const QString fillLater = mount == u"full later" ? u" --fill"_s : QString();
    return u"mount -t tmpfs -o size=1m tmpfs \"$1\" && cp -a \"$3/.\" \"$1/\" && "_s + fillNow +
           u"rc=0; \"$2\" --child \"$1\""_s + fillLater +
           u" || rc=$?; rm -f \"$1/filler\"; rm -rf \"$3\"/*; cp -a \"$1/.\" \"$3/\"; exit $rc"_s;
}

void DamagedFilesTest::oddFiles() {
    QFETCH(QString, damage);
    QFETCH(QString, runAs);
    QFETCH(QString, mount);
    QFETCH(QString, start);
    QFETCH(QString, saveSays);
    if ((runAs != u"root" || !mount.isEmpty()) && ::geteuid() != 0)
        QSKIP("becoming another user and mounting a disk of its own need root");
    QTemporaryDir base;
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
    // The files are made in one folder; on a disk of its own they are copied there.
    const QString files = base.filePath(u"files"_s);
    const QString app = mount.startsWith(u"full") ? base.filePath(u"app"_s) : files;
    QVERIFY(QDir().mkpath(files) && QDir().mkpath(app));
    const QString database = QDir(files).filePath(u"ONBAKO.mdb"_s);
    const QString backup = QDir(files).filePath(u"Back Up/ONBAKO.mdb"_s);
    QString error;
    QVERIFY2(Schema::createDatabaseFile(database, &error), qPrintable(error));
    {
        sqlite3 *handle = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(database).constData(), &handle), SQLITE_OK);
        QString albums = u"INSERT INTO 音楽コレクション (タイトル) VALUES ('前回');"_s;
        if (damage.startsWith(u"truncated") || damage == u"random pages")
            for (int i = 0; i < 300; ++i)
                albums +=
                    u"INSERT INTO 音楽コレクション (タイトル, 備考) VALUES ('a%1', '%2');"_s.arg(i)
                        .arg(QString(200, u'x'));
        QCOMPARE(sqlite3_exec(handle, albums.toUtf8().constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(handle);
    }
    QVERIFY(QDir().mkdir(QFileInfo(backup).path()));
    QVERIFY(DatabaseFile::backup(database, backup).ok());
    const QByteArray goodBackup = readAll(backup);

    if (damage == u"empty") {
        writeAll(database, {});
    } else if (damage == u"truncated") {
        const QByteArray whole = readAll(database);
        writeAll(database, whole.left(whole.size() * 6 / 10));
    } else if (damage == u"random") {
        writeAll(database, randomBytes(64 * 1024));
    } else if (damage == u"random pages") {
        const QByteArray whole = readAll(database);
        writeAll(database, whole.left(4096) + randomBytes(whole.size() - 4096));
    } else if (damage == u"directory") {
        QVERIFY(QFile::remove(database));
        QVERIFY(QDir().mkdir(database));
    } else if (damage == u"read-only file") {
        chownAll(files, Nobody);
        QVERIFY(QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    } else if (damage == u"read-only directory") {
        chownAll(QFileInfo(backup).path(), Nobody);
        chownAll(database, Nobody);
    }

    QStringList command;
    if (runAs == u"nobody")
        command << u"setpriv"_s << u"--reuid=65534"_s << u"--regid=65534"_s << u"--clear-groups"_s;
    if (mount.isEmpty())
        command << QCoreApplication::applicationFilePath() << u"--child"_s << app;
    else
        command << u"unshare"_s << u"-m"_s << u"--propagation"_s << u"private"_s << u"sh"_s
                << u"-c"_s << wrapperFor(mount) << u"sh"_s << app
                << QCoreApplication::applicationFilePath() << files;
    QByteArray output;
    const StartAndSave seen = run(command, &output);
    QVERIFY2(!output.isNull(), "the child crashed");

    // The start: one clear message, or none.
    const QStringList &atStart = seen.boxes[0];
    const bool refused = !seen.started && isRefusal(atStart);
    const bool toldDamaged = seen.started && atStart == QStringList{BackupCheck::damagedMessage()};
    if (start == u"refused")
        QVERIFY2(refused, output.constData());
    else if (start == u"damaged")
        QVERIFY2(toldDamaged, output.constData());
    else if (start == u"refused or damaged")
        QVERIFY2(refused || toldDamaged, output.constData());
    else
        QVERIFY2(seen.started && atStart.isEmpty(), output.constData());

    // The backup: the last good one, untouched unless a sound copy replaced it.
    QVERIFY(DatabaseFile::checkSound(backup).ok());
    QCOMPARE(scalarIn(backup, u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID"_s),
             u"前回"_s);
    if (start != u"ok")
        QVERIFY(readAll(backup) == goodBackup);
    QCOMPARE(QDir(QFileInfo(backup).path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"ONBAKO.mdb"_s, u"ONBAKO.mdb.checked"_s}));

    if (start != u"ok")
        return;
    // The next start works as this one did: nothing the start left stands in its way.
    QByteArray again;
    const StartAndSave next = run(command, &again);
    QVERIFY2(next.started && next.boxes[0].isEmpty(), again.constData());
    QVERIFY(DatabaseFile::checkSound(backup).ok());

    // In use: the save is stored, or says why not and keeps what was typed.
    QCOMPARE(seen.title, u"新しい題名"_s);
    const QString stored =
        scalarIn(database, u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s);
    if (saveSays.isEmpty()) {
        QVERIFY2(seen.boxes[1].isEmpty(), output.constData());
        QCOMPARE(stored, u"新しい題名"_s);
        return;
    }
    QCOMPARE(seen.boxes[1].size(), 1);
    QVERIFY2(seen.boxes[1].first().contains(saveSays), qPrintable(seen.boxes[1].first()));
    if (mount == u"full later") {
        // Space again: the same save goes through.
        QVERIFY2(seen.boxes[2].isEmpty(), output.constData());
        QCOMPARE(stored, u"新しい題名"_s);
    } else {
        QCOMPARE(stored, u"前回"_s);
    }
}

StartAndSave DamagedFilesTest::run(QStringList command, QByteArray *output) {
    QProcess child;
    child.start(command.takeFirst(), command);
    const bool finished = child.waitForFinished(60000);
    *output = child.readAllStandardOutput();
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning("%s %s", output->constData(), child.readAllStandardError().constData());
        *output = QByteArray();
    }
    return StartAndSave::parse(*output);
}

// The file is overwritten under the open form: whatever the save then does, no
// crash, and the next start says so and keeps the backup that the first made.
void DamagedFilesTest::damagedWhileInUse() {
    QTemporaryDir app;
    const QString database = QDir(app.path()).filePath(u"ONBAKO.mdb"_s);
    const QString backup = QDir(app.path()).filePath(u"Back Up/ONBAKO.mdb"_s);
    QString error;
    QVERIFY2(Schema::createDatabaseFile(database, &error), qPrintable(error));
    {
        sqlite3 *handle = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(database).constData(), &handle), SQLITE_OK);
        QString albums = u"INSERT INTO 音楽コレクション (タイトル) VALUES ('前回');"_s;
        for (int i = 0; i < 300; ++i)
            albums += u"INSERT INTO 音楽コレクション (タイトル, 備考) VALUES ('a', '%1');"_s.arg(
                QString(200, u'x'));
        QCOMPARE(sqlite3_exec(handle, albums.toUtf8().constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(handle);
    }
    const QStringList child = {QCoreApplication::applicationFilePath(), u"--child"_s, app.path()};
    QByteArray output;
    const StartAndSave first = run(child + QStringList{u"--damage"_s}, &output);
    QVERIFY(!output.isNull());
    QVERIFY(first.started);
    QVERIFY(first.boxes[0].isEmpty());
    for (const QString &box : first.boxes[1])
        QVERIFY2(box.startsWith(u"前の「▼」入力が正常に出来なかったので"_s), qPrintable(box));
    QVERIFY(DatabaseFile::checkSound(backup).ok());
    const QByteArray madeByTheFirst = readAll(backup);

    const StartAndSave second = run(child, &output);
    QVERIFY(!output.isNull());
    const bool refused = !second.started && isRefusal(second.boxes[0]);
    const bool toldDamaged =
        second.started && second.boxes[0] == QStringList{BackupCheck::damagedMessage()};
    QVERIFY2(refused || toldDamaged, qPrintable(second.boxes[0].join(u' ')));
    QVERIFY(readAll(backup) == madeByTheFirst);
}

// A folder stands where the backup goes: the start cannot make its backup and
// says so as for any failed copy; the database is not called damaged, and the
// folder stays as it is.
void DamagedFilesTest::aFolderWhereTheBackupGoes() {
    QTemporaryDir app;
    QString error;
    QVERIFY2(Schema::createDatabaseFile(QDir(app.path()).filePath(u"ONBAKO.mdb"_s), &error),
             qPrintable(error));
    const QString folder = QDir(app.path()).filePath(u"Back Up/ONBAKO.mdb"_s);
    QVERIFY(QDir().mkpath(folder));
    writeAll(QDir(folder).filePath(u"mine.txt"_s), "keep");
    QByteArray output;
    const StartAndSave seen =
        run({QCoreApplication::applicationFilePath(), u"--child"_s, app.path()}, &output);
    QVERIFY(!output.isNull());
    QVERIFY2(!seen.started && isRefusal(seen.boxes[0]), output.constData());
    QCOMPARE(readAll(QDir(folder).filePath(u"mine.txt"_s)), QByteArray("keep"));
    QCOMPARE(QDir(QFileInfo(folder).path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"ONBAKO.mdb"_s});
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0) {
        const QByteArray meanwhile = argc > 3 ? QByteArray(argv[3]) : QByteArray();
        return startAndSave(QString::fromLocal8Bit(argv[2]),
                            meanwhile == "--fill"     ? Meanwhile::FillDisk
                            : meanwhile == "--damage" ? Meanwhile::Damage
                                                      : Meanwhile::Nothing);
    }
    DamagedFilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_damagedfiles.moc"
