// The start-up: the paths, the first and later starts, the refusals and
// what a killed start left behind.
#include "startuptesting.h"

#include "notako/core/databasefile.h"
#include "notako/core/datasource.h"
#include "notako/core/schema.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/testkit/datasources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the application's start-up against temporary application directories and checks what it
// leaves behind: the backup, the forms, the message boxes and the database file. The start tests
// put the database and the Back Up folder into a chosen state, start, and then read both back. Two
// tests check the path rules alone. The form registry and the paths in ProcessValues belong to the
// whole process, so they are reset between tests, and within a test before a second start.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so a form loaded by one
    // row is not still loaded in the next.
    void init() {
        FormManager::instance().resetForTests();
        Shell::registerForms();
    }
    // Runs after a failed check too, although the failing macro returns early from the test
    // function.
    void cleanup() { FormManager::instance().resetForTests(); }

    void appDirFromExecutable_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("appDir");
        QTest::newRow("directory") << u"C:\\MUSIC\\NOTAKO.EXE"_s << u"C:\\MUSIC"_s;
        // The result has no trailing separator. A path is later built by adding one, so C: becomes
        // C:\Back Up.
        QTest::newRow("drive root") << u"C:\\NOTAKO.EXE"_s << u"C:"_s;
        QTest::newRow("network path")
            << u"\\\\server\\share\\tools\\NOTAKO.EXE"_s << u"\\\\server\\share\\tools"_s;
        QTest::newRow("small letters") << u"C:\\MUSIC\\notako.exe"_s << u"C:\\MUSIC"_s;
        // Cutting at the first .EXE in the path would give C:\OLD here.
        QTest::newRow(".EXE in a directory")
            << u"C:\\OLD.EXE\\MUSIC\\NOTAKO.EXE"_s << u"C:\\OLD.EXE\\MUSIC"_s;
        QTest::newRow("no extension") << u"D:\\Tools\\Notako"_s << u"D:\\Tools"_s;
        QTest::newRow("linux") << u"/opt/notako/NOTAKO"_s << u"/opt/notako"_s;
        // An empty directory is right for the root: adding the separator gives /Back Up.
        QTest::newRow("linux root") << u"/NOTAKO"_s << QString();
        // On Linux a backslash is an ordinary character in a name. Cutting at the last backslash
        // would give /opt/a, and turning it into a slash would give /opt/a/b.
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
        QCOMPARE(ProcessValues::BackupDir, u"X"_s + sep + u"Back Up"_s);
        QCOMPARE(ProcessValues::DatabasePath, u"X"_s + sep + u"ONBAKO.mdb"_s);
        QCOMPARE(ProcessValues::HelpFilePath, u"X"_s + sep + u"NOTAKO.HLP"_s);
        // The paths outlive the test, so X must not stay in them.
        ProcessValues::resetAll();
    }

    void firstStartCreatesTheBackupAndLaterStartsReplaceIt() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        QVERIFY(startsQuietly(app));
        QVERIFY(QFileInfo(app.filePath(u"Back Up"_s)).isDir());
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
        // Whoever can read the database must be able to read its backup, however the copy was
        // made.
        QCOMPARE(QFileInfo(backupOf(app)).permissions(),
                 QFileInfo(app.databasePath()).permissions());
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
        QCOMPARE(ProcessValues::DatabasePath, app.databasePath());

        // The second start happens in the same process, where CD_MAIN is still loaded from the
        // first. The reset and the new registration stand in for a fresh launch.
        FormManager::instance().resetForTests();
        Shell::registerForms();
        addAlbum(app, u"二枚目"_s);
        QVERIFY(startsQuietly(app));
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目|二枚目"_s);
        // Only the backup itself is left in the folder.
        QCOMPARE(filesInBackUp(app), BackupAlone);
    }

    // The fault selects the damage done in the test. The cause is only the end of the message, so
    // a path in front of it need not be spelled out.
    void failureKeepsTheEarlierBackup_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("database missing") << u"missing"_s << u"がありません。"_s;
        QTest::newRow("empty file") << u"empty"_s << u"はデータベースではありません。"_s;
        QTest::newRow("not a database") << u"text"_s << u"はデータベースではありません。"_s;
        QTest::newRow("tables missing")
            << u"foreign"_s << u"データベースに表 音楽コレクション がありません。"_s;
        QTest::newRow("a column missing")
            << u"no remarks"_s << u"表 音楽コレクション に列 備考 がありません。"_s;
        // Once the two columns are swapped, 収録曲 stands third, where 曲順 is expected.
        QTest::newRow("columns in another order")
            << u"reordered"_s << u"表 収録曲 の 3 番目の列が 曲順 ではなく 収録曲 です。"_s;
        QTest::newRow("a key the database does not number")
            << u"plain key"_s
            << u"表 視聴日 の ID がデータベースの振る自動の番号（INTEGER PRIMARY KEY "
               u"AUTOINCREMENT）ではありません。"_s;
        // An insert that does not name the added column leaves it NULL, which NOT NULL without a
        // default refuses.
        QTest::newRow("an added column that refuses the empty value")
            << u"not null"_s
            << u"表 視聴合計 の列 確認 が空の値を受け付けないため、行を追加出来ません。"_s;
    }
    void failureKeepsTheEarlierBackup() {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"前回"_s);
        QVERIFY(makeEarlierBackup(app));
        // The earlier backup is made from a good database, which then goes. Each fault writes its
        // own file in its place, and "missing" writes none.
        QFile::remove(app.databasePath());

        const QString db = app.databasePath();
        QString schema = Schema::sql();
        // A replacement that matches nothing would leave a healthy schema and test no fault, so
        // the text looked for must be there.
        const auto change = [&schema](const QString &from, const QString &to) {
            QVERIFY(schema.contains(from));
            schema.replace(from, to);
        };
        if (fault == u"empty"_s) {
            writeFile(db, {});
        } else if (fault == u"text"_s) {
            writeFile(db, "This is not a database at all, only some text.\n");
        } else if (fault == u"foreign"_s) {
            // A valid SQLite file, so only the look at its tables can refuse it.
            writeSchema(db, u"CREATE TABLE other (a); INSERT INTO other VALUES (1);"_s);
        } else if (fault == u"no remarks"_s || fault == u"reordered"_s) {
            change(u"    備考            TEXT\n"_s, u""_s);
            // 備考 is the last column of its table. With it gone, the comma before it must go too,
            // or SQLite rejects the statement.
            change(u"購入価格        TEXT,"_s, u"購入価格        TEXT"_s);
            if (fault == u"reordered"_s) {
                change(u"    曲順        TEXT,\n    収録曲      TEXT,"_s,
                       u"    収録曲      TEXT,\n    曲順        TEXT,"_s);
                // 備考 is put back at the end of its table, so that the order in 収録曲 is the only
                // fault left.
                change(u"購入価格        TEXT\n"_s, u"購入価格        TEXT,\n備考 TEXT\n"_s);
            }
            writeSchema(db, schema);
        } else if (fault == u"plain key"_s) {
            // The numbers of deleted rows would come back.
            change(u"CREATE TABLE 視聴日 (\n    ID          INTEGER PRIMARY KEY AUTOINCREMENT"_s,
                   u"CREATE TABLE 視聴日 (\n    ID INTEGER PRIMARY KEY"_s);
            writeSchema(db, schema);
        } else if (fault == u"not null"_s) {
            change(u"    合計        INTEGER\n"_s,
                   u"    合計        INTEGER,\n    確認 TEXT NOT NULL\n"_s);
            writeSchema(db, schema);
        }
        // The bytes as they were before the start, to compare with afterwards. A missing file
        // gives an empty array.
        const QByteArray before = [&db] {
            QFile file(db);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        MessageBox::ScriptedAnswerer answerer;
        const TerminalLog log;
        QVERIFY(!Startup::runIn(app.path()));
        QVERIFY2(log.text().contains(u"notako.startup: cannot start: "_s) &&
                     log.text().contains(cause),
                 qPrintable(log.text()));
        QCOMPARE(answerer.shown().size(), 1);
        // The fixed text, and the cause on a line of its own.
        const QStringList lines = answerer.shown().first().text.split(u"\r\n"_s);
        // The fixed text holds a lone \r, which the split on \r\n does not cut, so it counts as
        // one line and the cause as the second.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), u"起動出来ません。ハードディスクの\r容量などを確認して下さい。"_s);
        QVERIFY2(lines.last().endsWith(cause), qPrintable(lines.last()));
        QCOMPARE(answerer.shown().first().style, 0);
        QCOMPARE(answerer.shown().first().title, u"ノタコ"_s);
        QVERIFY(FormManager::instance().loadedNames().isEmpty());
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
        QVERIFY(DatabaseFile::checkSound(backupOf(app)).ok());
        QCOMPARE(filesInBackUp(app), BackupAlone);
        // SQLite creates a missing file by default when it opens one, so a careless open would
        // leave an empty database here.
        if (fault == u"missing"_s)
            QVERIFY(!QFileInfo::exists(db)); // never created
        QFile after(db);
        if (after.open(QIODevice::ReadOnly))
            QCOMPARE(after.readAll(), before); // nothing was written
    }

    // A column added after the schema's columns harms no form: the program
    // starts and the backup is made and checked.
    void anAddedTrailingColumnStarts() {
        TestAppDir app;
        QVERIFY(app.isValid());
        // ALTER TABLE adds the column at the end, so the schema's columns keep their positions,
        // unlike in the "reordered" fault above.
        app.exec(u"ALTER TABLE 音楽コレクション ADD COLUMN 評価 TEXT;"
                 u"INSERT INTO 音楽コレクション (タイトル, 評価) VALUES ('一枚', '★★★')"_s);
        QVERIFY(startsQuietly(app));
        QCOMPARE(titlesIn(backupOf(app)), u"一枚"_s);
        QCOMPARE(filesInBackUp(app), BackupAlone);
    }
    // A file written before the totals upkeep had an index of its own gets it
    // at its first start, and loses the narrower index it replaces.
    void anEarlierFileGetsTheSchemasIndexes() {
        TestAppDir app;
        QVERIFY(app.isValid());
        QVERIFY(QFile::remove(app.databasePath()));
        QString earlier = Schema::sql();
        const QString index =
            u"CREATE INDEX 視聴日_アルバムID_日付_日付ID ON 視聴日 (アルバムID, 日付, 日付ID);"_s;
        // Without this text the replacement below would do nothing, and the file would already
        // have the new index.
        QVERIFY(earlier.contains(index));
        writeSchema(app.databasePath(),
                    earlier.replace(index, u"CREATE INDEX 視聴日_アルバムID_日付 ON 視聴日 "
                                           u"(アルバムID, 日付);"_s));
        // Indexes that SQLite makes itself for keys and unique columns have no SQL text, and are
        // left out.
        const QString indexes = u"SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS "
                                u"NOT NULL ORDER BY name"_s;
        // The closing bar matters: the old name is the beginning of the new one, so without it the
        // new index would match as well.
        QVERIFY(app.column(indexes).contains(u"視聴日_アルバムID_日付|"_s));
        QVERIFY(startsQuietly(app));
        // The pages written for them do not stay in the log for the session.
        QCOMPARE(QFileInfo(app.databasePath() + u"-wal"_s).size(), 0);
        // The query returns names in order, so the wanted list is sorted to match. Comparing the
        // whole list also shows that the narrower index is gone.
        QStringList wanted = Schema::indexNames();
        wanted.sort();
        QCOMPARE(app.column(indexes), wanted.join(u'|'));
    }

    // The file keeps its write-ahead log from the start-up to the menu's close:
    // a form that opens and closes does not switch it back and forth (each
    // switch flushes the file), and once the menu closes it stands alone again.
    void theFileKeepsItsLogForTheSession() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        QVERIFY(startsQuietly(app));
        QCOMPARE(app.scalar(u"PRAGMA journal_mode"_s), u"wal"_s);
        {
            // The inner block ends the form's data source before the journal mode is read again.
            Db::DataSource form(u"Data1"_s);
            form.setDatabaseName(app.databasePath());
            form.setRecordSource(u"音楽コレクション"_s);
            QVERIFY(form.refresh().ok());
        }
        QCOMPARE(app.scalar(u"PRAGMA journal_mode"_s), u"wal"_s);
        FormManager::instance().unload(u"CD_MAIN"_s);
        // Objects given to deleteLater go only when an event loop runs, and none runs here, so
        // their deletion is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // "delete" is SQLite's ordinary rollback journal, which needs no file beside the database
        // between writes.
        QCOMPARE(app.scalar(u"PRAGMA journal_mode"_s), u"delete"_s);
        QVERIFY(!QFile::exists(app.databasePath() + u"-wal"_s));
    }

    // A start killed while copying leaves temporary copies and journals; the
    // next start removes them and nothing else.
    void leftoversOfAKilledStartAreRemoved() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        const QDir backups(app.filePath(u"Back Up"_s));
        QVERIFY(QDir().mkdir(backups.path()));
        // Temporary copies under two kinds of name, the journal of one, and a journal and a log
        // named after the backup itself. SQLite could take those last two as belonging to the new
        // backup.
        const QStringList left = {u"ONBAKO.mdb.partial-Ab12Cd"_s,
                                  u"ONBAKO.mdb.partial-Ab12Cd-journal"_s, u"ONBAKO.mdb.x1Y2z3"_s,
                                  u"ONBAKO.mdb-journal"_s, u"ONBAKO.mdb-wal"_s};
        for (const QString &name : left)
            writeFile(backups.filePath(name), QByteArray(1000, 'x'));
        // A file of the user's own shows that leftovers are picked by name and the folder is not
        // simply emptied.
        writeFile(backups.filePath(u"mine.txt"_s), "keep");
        QVERIFY(startsQuietly(app));
        // Hidden files are listed too, so no leftover escapes. QDir sorts without regard to case,
        // which puts mine.txt first.
        QCOMPARE(backups.entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"mine.txt"_s, u"ONBAKO.mdb"_s, u"ONBAKO.mdb.checked"_s}));
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
    }

    // A file already has the folder's name, so the folder cannot be made. The start must refuse
    // and leave that file as it is.
    void plainFileNamedBackUpFails() {
        TestAppDir app;
        QVERIFY(app.isValid());
        writeFile(app.filePath(u"Back Up"_s), "keep me");
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(!Startup::runIn(app.path()));
        QCOMPARE(answerer.shown().size(), 1);
        // The line break after the fixed text shows that a cause was added to it.
        QVERIFY(answerer.shown().first().text.startsWith(Startup::failureMessage() + u"\r\n"_s));
        QVERIFY(FormManager::instance().loadedNames().isEmpty());
        QFile file(app.filePath(u"Back Up"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }
};

// The starts load forms, so the test needs the application object that this macro creates.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
