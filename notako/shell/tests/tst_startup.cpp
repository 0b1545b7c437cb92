#include "notako/db/databasefile.h"
#include "notako/db/schema.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/testkit/datasources.h"
#include "notako/testkit/testappdir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

QString backupOf(const TestAppDir &app) {
    return QDir(app.filePath(u"Back Up"_s)).filePath(u"ONBAKO.mdb"_s);
}

// What the backup folder holds: after every start, the backup alone.
QStringList filesInBackUp(const TestAppDir &app) {
    return QDir(app.filePath(u"Back Up"_s)).entryList(QDir::Files | QDir::Hidden);
}

// A backup from an earlier start, made as a start makes it.
bool makeEarlierBackup(const TestAppDir &app) {
    return QDir().mkdir(app.filePath(u"Back Up"_s)) &&
           DatabaseFile::backup(app.databasePath(), backupOf(app)).ok();
}

void addAlbum(const TestAppDir &app, const QString &title) {
    app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('%1')"_s.arg(title));
}

QString titlesIn(const QString &path) {
    return scalarIn(path, u"SELECT group_concat(タイトル, '|') FROM (SELECT タイトル FROM "
                          u"音楽コレクション ORDER BY アルバムID)"_s);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FormManager::instance().resetForTests();
        Shell::registerForms();
    }
    void cleanup() { FormManager::instance().resetForTests(); }

    void appDirFromExecutable_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("appDir");
        QTest::newRow("directory") << u"C:\\MUSIC\\NOTAKO.EXE"_s << u"C:\\MUSIC"_s;
        QTest::newRow("drive root") << u"C:\\NOTAKO.EXE"_s << u"C:"_s;
        QTest::newRow("network path")
            << u"\\\\server\\share\\tools\\NOTAKO.EXE"_s << u"\\\\server\\share\\tools"_s;
        QTest::newRow("small letters") << u"C:\\MUSIC\\notako.exe"_s << u"C:\\MUSIC"_s;
        QTest::newRow(".EXE in a directory")
            << u"C:\\OLD.EXE\\MUSIC\\NOTAKO.EXE"_s << u"C:\\OLD.EXE\\MUSIC"_s;
        QTest::newRow("no extension") << u"D:\\Tools\\Notako"_s << u"D:\\Tools"_s;
        QTest::newRow("linux") << u"/opt/notako/NOTAKO"_s << u"/opt/notako"_s;
        QTest::newRow("linux root") << u"/NOTAKO"_s << QString();
        QTest::newRow("linux backslash in a name") << u"/opt/a\\b/NOTAKO"_s << u"/opt/a\\b"_s;
    }
    void appDirFromExecutable() {
        QFETCH(QString, executable);
        QFETCH(QString, appDir);
        QCOMPARE(Startup::appDirFromExecutable(executable), appDir);
    }

    void pathsJoinWithThePlatformSeparator() {
        Startup::setPaths(u"X"_s);
        const QChar sep = QDir::separator();
        QCOMPARE(BackupDir, u"X"_s + sep + u"Back Up"_s);
        QCOMPARE(DatabasePath, u"X"_s + sep + u"ONBAKO.mdb"_s);
        QCOMPARE(HelpFilePath, u"X"_s + sep + u"NOTAKO.HLP"_s);
        ProcessValues::resetAll();
    }

    void firstStartCreatesTheBackupAndLaterStartsReplaceIt() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(Startup::runIn(app.path()));
        BackupCheck::finish();
        QVERIFY(answerer.shown().isEmpty());
        QVERIFY(QFileInfo(app.filePath(u"Back Up"_s)).isDir());
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
        QCOMPARE(QFileInfo(backupOf(app)).permissions(),
                 QFileInfo(app.databasePath()).permissions());
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
        QCOMPARE(DatabasePath, app.databasePath());

        FormManager::instance().resetForTests();
        Shell::registerForms();
        addAlbum(app, u"二枚目"_s);
        QVERIFY(Startup::runIn(app.path()));
        BackupCheck::finish();
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目|二枚目"_s);
        QVERIFY(answerer.shown().isEmpty());
        // Only the backup itself is left in the folder.
        QCOMPARE(filesInBackUp(app), QStringList{u"ONBAKO.mdb"_s});
    }

    void failureKeepsTheEarlierBackup_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("database missing") << u"missing"_s;
        QTest::newRow("empty file") << u"empty"_s;
        QTest::newRow("not a database") << u"text"_s;
        QTest::newRow("tables missing") << u"foreign"_s;
        QTest::newRow("a column missing") << u"no remarks"_s;
        QTest::newRow("columns in another order") << u"reordered"_s;
    }
    void failureKeepsTheEarlierBackup() {
        QFETCH(QString, fault);
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"前回"_s);
        QVERIFY(makeEarlierBackup(app));
        QFile::remove(app.databasePath());

        const QString db = app.databasePath();
        if (fault == u"empty"_s) {
            writeFile(db, {});
        } else if (fault == u"text"_s) {
            writeFile(db, "This is not a database at all, only some text.\n");
        } else if (fault == u"foreign"_s) {
            sqlite3 *handle = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &handle), SQLITE_OK);
            QCOMPARE(sqlite3_exec(handle, "CREATE TABLE other (a); INSERT INTO other VALUES (1);",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(handle);
        } else if (fault == u"no remarks"_s || fault == u"reordered"_s) {
            QString schema = Schema::sql();
            schema.replace(u"    備考            TEXT\n"_s, u""_s);
            schema.replace(u"購入価格        TEXT,"_s, u"購入価格        TEXT"_s);
            if (fault == u"reordered"_s)
                schema
                    .replace(u"    曲順        TEXT,\n    収録曲      TEXT,"_s,
                             u"    収録曲      TEXT,\n    曲順        TEXT,"_s)
                    .replace(u"購入価格        TEXT\n"_s, u"購入価格        TEXT,\n備考 TEXT\n"_s);
            sqlite3 *handle = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &handle), SQLITE_OK);
            QCOMPARE(sqlite3_exec(handle, schema.toUtf8().constData(), nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(handle);
        }
        const QByteArray before = [&db] {
            QFile file(db);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(!Startup::runIn(app.path()));
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().text,
                 u"起動出来ません。ハードディスクの\r容量などを確認して下さい。"_s);
        QCOMPARE(answerer.shown().first().style, 0);
        QCOMPARE(answerer.shown().first().title, u"ノタコ"_s);
        QVERIFY(FormManager::instance().loadedNames().isEmpty());
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
        QVERIFY(DatabaseFile::checkSound(backupOf(app)).ok());
        QCOMPARE(filesInBackUp(app), QStringList{u"ONBAKO.mdb"_s});
        if (fault == u"missing"_s)
            QVERIFY(!QFileInfo::exists(db)); // never created
        QFile after(db);
        if (after.open(QIODevice::ReadOnly))
            QCOMPARE(after.readAll(), before); // nothing was written
    }

    // Damage that only a full check finds: the user works on, is told, and the
    // earlier backup stays, alone in its folder.
    void aCopyThatFailsTheCheckKeepsTheEarlierBackup_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("damaged pages") << u"pages"_s;
        QTest::newRow("an index that disagrees with its table") << u"index"_s;
    }
    void aCopyThatFailsTheCheckKeepsTheEarlierBackup() {
        QFETCH(QString, fault);
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"前回"_s);
        QVERIFY(makeEarlierBackup(app));
        for (int i = 0; i < 200; ++i)
            addAlbum(app, u"アルバム%1"_s.arg(i).repeated(20));
        const QString db = app.databasePath();
        if (fault == u"pages"_s) {
            QFile file(db);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            QVERIFY(size > 8 * 4096);
            // The last pages, past the schema: the start finds nothing wrong.
            file.seek(size - 3 * 4096);
            file.write(QByteArray(3 * 4096, '\xA5'));
        } else {
            // The index of titles claims to index genres.
            app.exec(
                u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE "
                u"INDEX 音楽コレクション_タイトル ON 音楽コレクション (ジャンル)' WHERE name = "
                u"'音楽コレクション_タイトル'"_s);
            QVERIFY(scalarIn(db, u"PRAGMA quick_check"_s) == u"ok"_s);
        }
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(Startup::runIn(app.path()));
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
        BackupCheck::finish();
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().text, BackupCheck::damagedMessage());
        QCOMPARE(answerer.shown().first().style, 48);
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
        QCOMPARE(filesInBackUp(app), QStringList{u"ONBAKO.mdb"_s});
    }

    // Closing NOTAKO during the check may abandon it: the copy goes, the
    // earlier backup stays as it was.
    void anAbandonedCheckKeepsTheEarlierBackup() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"前回"_s);
        QVERIFY(makeEarlierBackup(app));
        addAlbum(app, u"今回"_s);
        QString copy;
        QVERIFY(DatabaseFile::copyToTemporary(app.databasePath(), backupOf(app), &copy).ok());
        const std::atomic_bool abandon{true};
        QVERIFY(!DatabaseFile::replaceWithCopy(copy, backupOf(app), &abandon).ok());
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
    }

    // A start killed while copying leaves temporary copies and journals; the
    // next start removes them and nothing else.
    void leftoversOfAKilledStartAreRemoved() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        const QDir backups(app.filePath(u"Back Up"_s));
        QVERIFY(QDir().mkdir(backups.path()));
        const QStringList left = {u"ONBAKO.mdb.partial-Ab12Cd"_s,
                                  u"ONBAKO.mdb.partial-Ab12Cd-journal"_s, u"ONBAKO.mdb.x1Y2z3"_s,
                                  u"ONBAKO.mdb-journal"_s, u"ONBAKO.mdb-wal"_s};
        for (const QString &name : left)
            writeFile(backups.filePath(name), QByteArray(1000, 'x'));
        writeFile(backups.filePath(u"mine.txt"_s), "keep");
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(Startup::runIn(app.path()));
        BackupCheck::finish();
        QVERIFY(answerer.shown().isEmpty());
        QCOMPARE(backups.entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"mine.txt"_s, u"ONBAKO.mdb"_s}));
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
    }

    void plainFileNamedBackUpFails() {
        TestAppDir app;
        QVERIFY(app.isValid());
        writeFile(app.filePath(u"Back Up"_s), "keep me");
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(!Startup::runIn(app.path()));
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().text, Startup::failureMessage());
        QVERIFY(FormManager::instance().loadedNames().isEmpty());
        QFile file(app.filePath(u"Back Up"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    void backupHoldsTheCommittedStateDuringAnOpenWrite() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"確定"_s);
        sqlite3 *writer = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(app.databasePath()).constData(), &writer,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer,
                              "BEGIN IMMEDIATE; INSERT INTO 音楽コレクション (タイトル) VALUES "
                              "('未確定');",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);

        MessageBox::ScriptedAnswerer answerer;
        const bool started = Startup::runIn(app.path());
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        QVERIFY(started);
        BackupCheck::finish();
        QVERIFY(DatabaseFile::checkSound(backupOf(app)).ok());
        QCOMPARE(titlesIn(backupOf(app)), u"確定"_s);
    }

    // Another program reads while the log holds committed writes, so the log
    // cannot be emptied: the copy still holds every committed write.
    void backupHoldsWhatOnlyTheLogHolds() {
        TestAppDir app;
        QVERIFY(app.isValid());
        OtherProgram writer(app.databasePath());
        QVERIFY(writer.run(u"PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           u"INSERT INTO 音楽コレクション (タイトル) VALUES ('ログだけ');"_s));
        OtherProgram reader(app.databasePath());
        QVERIFY(reader.run(u"BEGIN; SELECT count(*) FROM 音楽コレクション;"_s));
        QVERIFY(QFileInfo(app.databasePath() + u"-wal"_s).size() > 0);
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(Startup::runIn(app.path()));
        BackupCheck::finish();
        QVERIFY(answerer.shown().isEmpty());
        QCOMPARE(titlesIn(backupOf(app)), u"ログだけ"_s);
        QCOMPARE(filesInBackUp(app), QStringList{u"ONBAKO.mdb"_s});
    }

    // NOTAKO killed while the file used its log leaves it in log mode; the
    // backup still stands alone, needing no log beside it.
    void aBackupOfAFileInLogModeStandsAlone() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        app.exec(u"PRAGMA journal_mode=WAL"_s);
        QCOMPARE(app.scalar(u"PRAGMA journal_mode"_s), u"wal"_s);
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(Startup::runIn(app.path()));
        BackupCheck::finish();
        QVERIFY(answerer.shown().isEmpty());
        QCOMPARE(scalarIn(backupOf(app), u"PRAGMA journal_mode"_s), u"delete"_s);
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
        QCOMPARE(filesInBackUp(app), QStringList{u"ONBAKO.mdb"_s});
    }

    void leftoverJournalIsRolledBackBeforeTheCopy() {
        // A program that died mid-write leaves a hot journal: the backup must
        // show the state before that write, never the torn file.
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"元"_s);
        QTemporaryDir saved;
        sqlite3 *writer = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(app.databasePath()).constData(), &writer),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer,
                              "PRAGMA cache_size=1; BEGIN; UPDATE 音楽コレクション SET タイトル = "
                              "'途中';",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Spill the change to the file, then copy database and journal as a
        // crash would leave them.
        sqlite3_db_cacheflush(writer);
        const QString journal = app.databasePath() + u"-journal"_s;
        QVERIFY(QFileInfo::exists(journal));
        const QString crashed = saved.filePath(u"db"_s);
        QVERIFY(QFile::copy(app.databasePath(), crashed));
        QVERIFY(QFile::copy(journal, crashed + u"-journal"_s));
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        QFile::remove(app.databasePath());
        QVERIFY(QFile::copy(crashed, app.databasePath()));
        QVERIFY(QFile::copy(crashed + u"-journal"_s, journal));
        // Without its journal the file holds the torn write.
        const QString torn = saved.filePath(u"torn"_s);
        QVERIFY(QFile::copy(crashed, torn));
        QCOMPARE(titlesIn(torn), u"途中"_s);

        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(Startup::runIn(app.path()));
        BackupCheck::finish();
        QCOMPARE(titlesIn(backupOf(app)), u"元"_s);
        QCOMPARE(titlesIn(app.databasePath()), u"元"_s);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
