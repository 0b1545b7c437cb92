#include "notako/db/abandon.h"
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
#include <QMutex>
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
// The backup and the hash of the content that last passed the check.
const QStringList BackupAlone = {u"ONBAKO.mdb"_s, u"ONBAKO.mdb.checked"_s};

// A database made from the schema with a change to its text.
void writeSchema(const QString &path, const QString &schema) {
    sqlite3 *handle = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
    QCOMPARE(sqlite3_exec(handle, schema.toUtf8().constData(), nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(handle);
}

// What the program writes to its terminal while one lives, each line as
// "category: message"; from any thread.
class TerminalLog {
public:
    TerminalLog() {
        const QMutexLocker lock(&s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&record);
    }
    ~TerminalLog() { qInstallMessageHandler(m_previous); }
    QString text() const {
        const QMutexLocker lock(&s_mutex);
        return s_lines.join(u'\n');
    }

private:
    static void record(QtMsgType, const QMessageLogContext &context, const QString &message) {
        const QMutexLocker lock(&s_mutex);
        s_lines << QString::fromUtf8(context.category ? context.category : "") + u": "_s + message;
    }
    inline static QMutex s_mutex;
    inline static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A start that shows no message box, its backup check waited for.
bool startsQuietly(const TestAppDir &app) {
    MessageBox::ScriptedAnswerer answerer;
    const bool started = Startup::runIn(app.path());
    BackupCheck::finish();
    return started && answerer.shown().isEmpty();
}

// Whether a copy made now would be taken as unchanged since the last check.
bool copyIsUnchanged(const TestAppDir &app, const QString &backup) {
    QString copy;
    bool unchanged = false;
    if (!DatabaseFile::copyToTemporary(app.databasePath(), backup, &copy).ok() ||
        !DatabaseFile::replaceWithCopy(copy, backup, nullptr, &unchanged).ok())
        qWarning("the copy failed");
    return unchanged;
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
        QVERIFY(startsQuietly(app));
        QVERIFY(QFileInfo(app.filePath(u"Back Up"_s)).isDir());
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
        QCOMPARE(QFileInfo(backupOf(app)).permissions(),
                 QFileInfo(app.databasePath()).permissions());
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
        QCOMPARE(DatabasePath, app.databasePath());

        FormManager::instance().resetForTests();
        Shell::registerForms();
        addAlbum(app, u"二枚目"_s);
        QVERIFY(startsQuietly(app));
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目|二枚目"_s);
        // Only the backup itself is left in the folder.
        QCOMPARE(filesInBackUp(app), BackupAlone);
    }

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
        QTest::newRow("columns in another order")
            << u"reordered"_s << u"表 収録曲 の 3 番目の列が 曲順 ではなく 収録曲 です。"_s;
        QTest::newRow("a key the database does not number")
            << u"plain key"_s
            << u"表 視聴日 の ID がデータベースの振る自動の番号（INTEGER PRIMARY KEY "
               u"AUTOINCREMENT）ではありません。"_s;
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
        QFile::remove(app.databasePath());

        const QString db = app.databasePath();
        QString schema = Schema::sql();
        const auto change = [&schema](const QString &from, const QString &to) {
            QVERIFY(schema.contains(from));
            schema.replace(from, to);
        };
        if (fault == u"empty"_s) {
            writeFile(db, {});
        } else if (fault == u"text"_s) {
            writeFile(db, "This is not a database at all, only some text.\n");
        } else if (fault == u"foreign"_s) {
            writeSchema(db, u"CREATE TABLE other (a); INSERT INTO other VALUES (1);"_s);
        } else if (fault == u"no remarks"_s || fault == u"reordered"_s) {
            change(u"    備考            TEXT\n"_s, u""_s);
            change(u"購入価格        TEXT,"_s, u"購入価格        TEXT"_s);
            if (fault == u"reordered"_s) {
                change(u"    曲順        TEXT,\n    収録曲      TEXT,"_s,
                       u"    収録曲      TEXT,\n    曲順        TEXT,"_s);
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
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), u"起動出来ません。ハードディスクの\r容量などを確認して下さい。"_s);
        QVERIFY2(lines.last().endsWith(cause), qPrintable(lines.last()));
        QCOMPARE(answerer.shown().first().style, 0);
        QCOMPARE(answerer.shown().first().title, u"ノタコ"_s);
        QVERIFY(FormManager::instance().loadedNames().isEmpty());
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
        QVERIFY(DatabaseFile::checkSound(backupOf(app)).ok());
        QCOMPARE(filesInBackUp(app), BackupAlone);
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
        const TerminalLog log;
        QVERIFY(Startup::runIn(app.path()));
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
        BackupCheck::finish();
        // The user is told; the terminal says what the check found.
        QVERIFY2(log.text().contains(u"notako.backup: "_s) &&
                     log.text().contains(u"integrity_check: "_s),
                 qPrintable(log.text()));
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().text, BackupCheck::damagedMessage());
        QCOMPARE(answerer.shown().first().style, 48);
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
        QCOMPARE(filesInBackUp(app), BackupAlone);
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
        db::Abandon abandon;
        abandon.request();
        QVERIFY(!DatabaseFile::replaceWithCopy(copy, backupOf(app), &abandon).ok());
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
    }

    // A column added after the schema's columns harms no form: the program
    // starts and the backup is made and checked.
    void anAddedTrailingColumnStarts() {
        TestAppDir app;
        QVERIFY(app.isValid());
        app.exec(u"ALTER TABLE 音楽コレクション ADD COLUMN 評価 TEXT;"
                 u"INSERT INTO 音楽コレクション (タイトル, 評価) VALUES ('一枚', '★★★')"_s);
        QVERIFY(startsQuietly(app));
        QCOMPARE(titlesIn(backupOf(app)), u"一枚"_s);
        QCOMPARE(filesInBackUp(app), BackupAlone);
    }

    // A copy whose content is the one last checked is not checked again; any
    // other content is.
    void onlyNewContentIsChecked_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("nothing changed") << u"nothing"_s << true;
        QTest::newRow("an album added") << u"album"_s << false;
        QTest::newRow("one title changed in place") << u"title"_s << false;
        QTest::newRow("the hash recorded for other content") << u"record"_s << false;
        QTest::newRow("no hash recorded") << u"no record"_s << false;
    }
    void onlyNewContentIsChecked() {
        QFETCH(QString, since);
        QFETCH(bool, unchanged);
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        QVERIFY(makeEarlierBackup(app));
        const QString record = DatabaseFile::checkedHashPath(backupOf(app));
        QVERIFY(QFileInfo::exists(record));
        if (since == u"album"_s)
            addAlbum(app, u"二枚目"_s);
        else if (since == u"title"_s)
            app.exec(u"UPDATE 音楽コレクション SET タイトル = '一枚め'"_s);
        else if (since == u"record"_s)
            writeFile(record, "BLAKE2b-256 " + QByteArray(64, '0') + "\n");
        else if (since == u"no record"_s)
            QVERIFY(QFile::remove(record));
        QCOMPARE(copyIsUnchanged(app, backupOf(app)), unchanged);
        QVERIFY(DatabaseFile::checkSound(backupOf(app)).ok());
        // Checked content is recorded: the next copy of it is unchanged.
        QVERIFY(copyIsUnchanged(app, backupOf(app)));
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
        QVERIFY(earlier.contains(index));
        writeSchema(app.databasePath(),
                    earlier.replace(index, u"CREATE INDEX 視聴日_アルバムID_日付 ON 視聴日 "
                                           u"(アルバムID, 日付);"_s));
        const QString indexes = u"SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS "
                                u"NOT NULL ORDER BY name"_s;
        QVERIFY(app.column(indexes).contains(u"視聴日_アルバムID_日付|"_s));
        QVERIFY(startsQuietly(app));
        QStringList wanted = Schema::indexNames();
        wanted.sort();
        QCOMPARE(app.column(indexes), wanted.join(u'|'));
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
        QVERIFY(startsQuietly(app));
        QCOMPARE(backups.entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"mine.txt"_s, u"ONBAKO.mdb"_s, u"ONBAKO.mdb.checked"_s}));
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
    }

    void plainFileNamedBackUpFails() {
        TestAppDir app;
        QVERIFY(app.isValid());
        writeFile(app.filePath(u"Back Up"_s), "keep me");
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(!Startup::runIn(app.path()));
        QCOMPARE(answerer.shown().size(), 1);
        QVERIFY(answerer.shown().first().text.startsWith(Startup::failureMessage() + u"\r\n"_s));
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
        QVERIFY(startsQuietly(app));
        QCOMPARE(titlesIn(backupOf(app)), u"ログだけ"_s);
        QCOMPARE(filesInBackUp(app), BackupAlone);
    }

    // NOTAKO killed while the file used its log leaves it in log mode; the
    // backup still stands alone, needing no log beside it.
    void aBackupOfAFileInLogModeStandsAlone() {
        TestAppDir app;
        QVERIFY(app.isValid());
        addAlbum(app, u"一枚目"_s);
        app.exec(u"PRAGMA journal_mode=WAL"_s);
        QCOMPARE(app.scalar(u"PRAGMA journal_mode"_s), u"wal"_s);
        QVERIFY(startsQuietly(app));
        QCOMPARE(scalarIn(backupOf(app), u"PRAGMA journal_mode"_s), u"delete"_s);
        QCOMPARE(titlesIn(backupOf(app)), u"一枚目"_s);
        QCOMPARE(filesInBackUp(app), BackupAlone);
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

        QVERIFY(startsQuietly(app));
        QCOMPARE(titlesIn(backupOf(app)), u"元"_s);
        QCOMPARE(titlesIn(app.databasePath()), u"元"_s);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
