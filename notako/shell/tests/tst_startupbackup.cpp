// The start-up's backup: the check on its worker thread, what it finds, what
// it skips, and copies of files that other programs hold or left in disorder.
#include "startuptesting.h"

#include "notako/core/abandon.h"
#include "notako/core/databasefile.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/testkit/datasources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Whether a copy made now would be taken as unchanged since the last check.
bool copyIsUnchanged(const TestAppDir &app, const QString &backup) {
    QString copy;
    bool unchanged = false;
    if (!DatabaseFile::copyToTemporary(app.databasePath(), backup, &copy).ok() ||
        !DatabaseFile::replaceWithCopy(copy, backup, nullptr, &unchanged).ok())
        qWarning("the copy failed");
    return unchanged;
}

} // namespace

class TestStartupBackup : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FormManager::instance().resetForTests();
        Shell::registerForms();
    }
    void cleanup() { FormManager::instance().resetForTests(); }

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
        Db::Abandon abandon;
        abandon.request();
        QVERIFY(!DatabaseFile::replaceWithCopy(copy, backupOf(app), &abandon).ok());
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(titlesIn(backupOf(app)), u"前回"_s);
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

QTEST_MAIN(TestStartupBackup)
#include "tst_startupbackup.moc"
