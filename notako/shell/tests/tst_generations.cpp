/*
 * Starts the program on chosen days against a throwaway program directory, changes the database
 * between the starts, and checks which dated copies are kept and how one is put back. Most starts
 * run inside the test process through startOn, which sets a fixed clock, while the terminal test
 * runs the real executables as separate processes. Message boxes are answered from a queue and
 * recorded, so a test can tell what the user was shown. A restore is judged by comparing the raw
 * table contents taken before the damage or deletion with those read afterwards. Form registry and
 * clock are shared by the whole process, so they are reset around the tests.
 */
#include "notako/backup/generationstore.h"
#include "notako/backup/restore.h"
#include "notako/browse/registerforms.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/cd_fukugen.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/generationkeeping.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/testkit/testappdir.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>
#include <sys/mount.h>

using namespace Qt::StringLiterals;
using Backup::GenerationStore;

namespace {

// The fixed hour matters: it appears in the expected texts, so day(1) must read as 2026年12月1日
// 20:00.
QDateTime day(int d) {
    return QDateTime(QDate(2026, 12, d), QTime(20, 0));
}

// Builds a new store on each call, so a test that lists generations after a start does not reuse
// an object made before it.
GenerationStore storeOf(const TestAppDir &app) {
    return GenerationStore(GenerationStore::folderIn(app.filePath(u"Back Up"_s)));
}

// One start of NOTAKO on `when`, with its check and generation ended.
bool startOn(const TestAppDir &app, const QDateTime &when) {
    // The reset comes first because the forms are registered anew for each start, and the clock
    // must be set before runIn so that the generation is dated `when`.
    FormManager::instance().resetForTests();
    Shell::registerForms();
    Browse::registerForms();
    GenerationKeeping::setClockForTests([when] { return when; });
    const bool started = Startup::runIn(app.path());
    // Waiting here lets the callers list the generations, or change the database, straight after
    // the start.
    BackupCheck::finish();
    return started;
}

// Every value of every row of a table, with its type, in key order.
QByteArray tableBytes(const QString &database, const QString &table) {
    // Reads through SQLite directly and read-only, so the comparison neither depends on the
    // program's own database layer nor changes the file. If the statement cannot be prepared, the
    // result is empty.
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(database).constData(), &handle, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt *statement = nullptr;
    QByteArray bytes;
    if (sqlite3_prepare_v2(handle, u"SELECT * FROM %1 ORDER BY 1"_s.arg(table).toUtf8().constData(),
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // The type is read before the value, because SQLite leaves it undefined once a
                // conversion has taken place. Its digit keeps equal-looking values apart: the
                // integer 2 becomes "12" and the text '2' becomes "32", each followed by the
                // separator.
                bytes += char('0' + sqlite3_column_type(statement, column));
                const auto *blob =
                    static_cast<const char *>(sqlite3_column_blob(statement, column));
                // The byte count is asked for after the blob pointer, as SQLite advises, since
                // fetching the blob may convert the value. A NULL gives no bytes, leaving just its
                // type digit 5 and the separator.
                bytes += QByteArray(blob, sqlite3_column_bytes(statement, column)) + '\x1f';
            }
            bytes += '\x1e';
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return bytes;
}

// The tables come in a fixed order, so two results can be compared as lists and a difference shows
// at the index of its table.
QList<QByteArray> everyTable(const QString &database) {
    QList<QByteArray> tables;
    for (const QString &table : {u"音楽コレクション"_s, u"収録曲"_s, u"視聴日"_s, u"視聴合計"_s})
        tables << tableBytes(database, table);
    return tables;
}

// Leaves three albums and one listening, the counts that the manifests and messages are checked
// against. The album IDs are left to the database, and the later rows rely on 昼, inserted second,
// having got ID 2.
void fillCollection(const TestAppDir &app) {
    app.exec(
        u"INSERT INTO 音楽コレクション (タイトル, アーティスト名) VALUES ('朝', '甲'), "
        u"('昼', '乙'), ('夜', '丙');"
        u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (2, '1', '正午'), (2, '2', '午後');"
        u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('2026-12-01', 2, '026');"
        u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (2, '026', 1), (2, '総合', 1)"_s);
}

QString titles(const TestAppDir &app) {
    return app.column(u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID"_s);
}

// NOTAKO itself, started from a program directory of its own.
class RunningNotako {
public:
    // Does not wait for the program to come up. The test has to poll for something the program
    // does, such as its first generation.
    explicit RunningNotako(const TestAppDir &app)
        : m_executable(app.filePath(u"NOTAKO"_s)) {
        QFile::copy(QStringLiteral(NOTAKO_PATH), m_executable);
        m_process.setProgram(m_executable);
        m_process.start();
    }
    ~RunningNotako() { stop(); }
    void stop() {
        // Makes a second call harmless: the destructor calls stop again after a test has already
        // done so.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate(); // closes its forms, as a log-out does
        // The program gets 20 seconds to close by itself before it is killed. The wait after that
        // makes sure the process is gone before its directory is changed or removed.
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QString m_executable;
    QProcess m_process;
};

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Puts the program directory before the caller's arguments and blocks for up to a minute, then
// gathers the exit code and both output streams, so that a test can show the error text when a
// check fails.
Run notakoBackup(const TestAppDir &app, const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral(NOTAKO_BACKUP_PATH),
                  QStringList{u"--appdir"_s, app.path()} + arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestGenerationsAtStart : public QObject {
    Q_OBJECT
private slots:
    // Also runs after a failed test, so neither loaded forms nor a fixed day reach the next one.
    void cleanup() {
        FormManager::instance().resetForTests();
        GenerationKeeping::setClockForTests({});
    }

    void aStartKeepsTheBackupWhenTheDataChanged() {
        TestAppDir app;
        fillCollection(app);
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(startOn(app, day(1)));
        QVERIFY(startOn(app, day(2)));
        // The second start adds nothing, because the data is the same as on day 1.
        QCOMPARE(storeOf(app).list().size(), 1);
        app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('深夜')"_s);
        QVERIFY(startOn(app, day(3)));
        const QList<Backup::Generation> generations = storeOf(app).list();
        QCOMPARE(generations.size(), 2);
        // The list is newest first: day 3 with 3 + 1 = 4 albums, then day 1. Day 2 never appears.
        QCOMPARE(generations.at(0).taken, day(3));
        QCOMPARE(generations.at(0).manifest->albums, 4);
        QCOMPARE(generations.at(0).manifest->listenings, 1);
        QCOMPARE(generations.at(1).taken, day(1));
        QVERIFY(answerer.shown().isEmpty());
        // The backup of the start stays the one copy in Back Up, beside the hash
        // of its checked content.
        QCOMPARE(QDir(app.filePath(u"Back Up"_s)).entryList(QDir::Files),
                 (QStringList{u"ONBAKO.mdb"_s, u"ONBAKO.mdb.checked"_s}));
    }

    void aDamagedDatabaseOffersTheNewestSound_data() {
        QTest::addColumn<bool>("yes");
        // The value is both the answer given to the question and the result expected from the
        // start.
        QTest::newRow("はい: restored, the start goes on") << true;
        QTest::newRow("いいえ: the start ends as it does without one") << false;
    }
    void aDamagedDatabaseOffersTheNewestSound() {
        QFETCH(bool, yes);
        TestAppDir app;
        fillCollection(app);
        const QList<QByteArray> before = everyTable(app.databasePath());
        {
            // This answerer lives just for the first start, so the boxes counted later belong to
            // the second one alone.
            MessageBox::ScriptedAnswerer quiet;
            QVERIFY(startOn(app, day(1)));
        }
        // Closes the forms of the first start before the database under them is overwritten.
        FormManager::instance().resetForTests();
        QFile file(app.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("ディスクの傷で読めなくなった");
        file.close();

        MessageBox::ScriptedAnswerer answerer;
        answerer.queue(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        QCOMPARE(startOn(app, day(2)), yes);
        const QList<MessageBox::Shown> &shown = answerer.shown();
        // The question comes first, then the outcome. One answer is queued, since the second box
        // merely informs.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).style, int(MessageBox::QuestionYesNo));
        QVERIFY2(shown.at(0).text.contains(
                     u"2026年12月1日 20:00 のバックアップ（アルバム 3 件、視聴 1 件）"_s),
                 qPrintable(shown.at(0).text));
        if (yes) {
            QCOMPARE(shown.at(1).text,
                     u"データベースを 2026年12月1日 20:00 の状態に戻しました。"_s);
            QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
            QCOMPARE(everyTable(app.databasePath()), before);
            // The damaged file is kept aside, not thrown away.
            QCOMPARE(QDir(storeOf(app).folder()).entryList({u"ONBAKO-damaged-*.mdb"_s}).size(), 1);
        } else {
            // The start's own refusal, with its cause on a line of its own.
            QVERIFY2(shown.at(1).text.startsWith(Startup::failureMessage() + u"\r\n"_s),
                     qPrintable(shown.at(1).text));
            QVERIFY(FormManager::instance().loadedNames().isEmpty());
            // After a no the damaged file must be left as it was: 14 characters of 3 bytes each,
            // 42 bytes without the terminating zero.
            QCOMPARE(QFileInfo(app.databasePath()).size(),
                     qint64(sizeof("ディスクの傷で読めなくなった") - 1));
        }
    }

    // Delete an album, start twice, restore the day before from the menu:
    // the album is back, every table as it was.
    void restoreFromTheMenu() {
        TestAppDir app;
        fillCollection(app);
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(startOn(app, day(17)));
        // Taken after the start, so anything the start itself writes to the database is part of
        // the state expected back.
        const QList<QByteArray> dayBefore = everyTable(app.databasePath());
        app.exec(u"DELETE FROM 音楽コレクション WHERE タイトル = '昼'"_s);
        QVERIFY(startOn(app, day(18)));
        // The data has not changed since the 18th, so this start adds no generation and the dialog
        // lists two rows: the 18th with 2 albums in row 0 and the 17th with 3 in row 1.
        QVERIFY(startOn(app, day(19)));
        QCOMPARE(titles(app), u"朝|夜"_s);
        // A working form has the database open; the restore closes it first.
        QVERIFY(FormManager::instance().show(u"CD_TOURO"_s));

        Form *menu = FormManager::instance().form(u"CD_MAIN"_s);
        QAction *item = menu->findChild<QAction *>(u"ON_FUKUGEN"_s);
        QVERIFY(item);
        QCOMPARE(item->text(), u"復元（&R）"_s);
        // A failed check inside the lambda leaves just the lambda. This flag, set at its end,
        // carries the failure to the test itself.
        bool driven = false;
        // Has to be scheduled before the menu item is triggered: trigger() does not return until
        // the modal dialog closes, and the timer fires in the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            // A failed check here must not leave the dialog waiting.
            const auto closeLeftover = qScopeGuard([] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            });
            auto *dialog = qobject_cast<CD_FUKUGEN *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *list = dialog->findChild<QTableWidget *>(u"List1"_s);
            QCOMPARE(list->rowCount(), 2);
            // The state may be filled in after the dialog has opened, so it is waited for before
            // the row is used.
            QTRY_COMPARE(list->item(1, CD_FUKUGEN::StateColumn)->text(), u"正常"_s);
            QCOMPARE(list->item(1, 0)->text(), u"2026年12月17日 20:00"_s);
            QCOMPARE(list->item(1, 1)->text(), u"3"_s);
            QCOMPARE(list->item(0, 1)->text(), u"2"_s);
            list->selectRow(1);
            // Queued before the click, because the confirmation is asked while mouseClick is still
            // running.
            answerer.queue(MessageBox::Answer::Yes);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
            driven = true;
        });
        item->trigger();
        QVERIFY(driven);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(answerer.shown().last().text,
                 u"データベースを 2026年12月17日 20:00 の状態に戻しました。"_s);
        QCOMPARE(titles(app), u"朝|昼|夜"_s);
        QCOMPARE(everyTable(app.databasePath()), dayBefore);
        QVERIFY(FormManager::instance().isLoaded(u"CD_TOURO"_s));
        // Today's file was kept before it was replaced: nothing is lost.
        const QList<Backup::Generation> generations = storeOf(app).list();
        // Still two, as the replaced file held the same data as the generation of the 18th.
        QCOMPARE(generations.size(), 2);
        QCOMPARE(generations.at(0).manifest->albums, 2);
    }

    // A full disk where the generations lie: the older ones stay, the start
    // goes on, and the user is told once.
    void aFullDisk() {
        TestAppDir app;
        fillCollection(app);
        const QString folder = storeOf(app).folder();
        QVERIFY(QDir().mkpath(folder));
        // The folder must exist to be mounted on. The small file system covers the generations
        // alone, so the database outside it can still grow. Without the right to mount, the test
        // is skipped.
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        // Declared after app, so it runs before the directory is removed. MNT_DETACH takes the
        // mount away even if something there is still open.
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        MessageBox::ScriptedAnswerer answerer;
        QVERIFY(startOn(app, day(1)));
        QCOMPARE(storeOf(app).list().size(), 1);
        {
            QFile filler(QDir(folder).filePath(u"filler"_s));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // The flush is needed because QFile buffers: a write of 4096 bytes can succeed in
            // memory, and the full disk shows up when the bytes are passed on.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        // Changes the data, so that day 2 has a reason to keep a generation, and adds 3000
        // characters, 9000 bytes in UTF-8.
        app.exec(u"INSERT INTO 音楽コレクション (タイトル, 備考) VALUES ('満杯', '%1')"_s.arg(
            QString(3000, u'満')));
        QVERIFY(startOn(app, day(2)));
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().at(0).text, GenerationKeeping::failedMessage());
        const QList<Backup::Generation> generations = storeOf(app).list();
        QCOMPARE(generations.size(), 1);
        QVERIFY(storeOf(app).isIntact(generations.at(0)));
        // A copy broken off by the full disk must not leave its unfinished file behind.
        QStringList partial = QDir(folder).entryList({u"*.partial*"_s}, QDir::Files);
        QCOMPARE(partial, QStringList());
    }

    // From a terminal: refused while NOTAKO runs; once it has ended, an album
    // deleted since the start comes back.
    void restoreFromATerminal() {
        TestAppDir app;
        fillCollection(app);
        RunningNotako notako(app);
        // The program runs in its own process and keeps the generation in its own time, so the
        // folder is polled for up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(storeOf(app).list().size(), 1, 30000);
        const Backup::Generation generation = storeOf(app).list().at(0);
        // The clock set for tests does not reach another process, so the date is the real one.
        // Taking it from the generation keeps the test right when midnight passes during the run.
        const QString today = generation.taken.date().toString(Qt::ISODate);

        const Run refused = notakoBackup(app, {u"restore"_s, today});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(u"ノタコが起動しているため、復元できません。"_s),
                 qPrintable(refused.err));
        // As from the menu of a second NOTAKO.
        const Backup::Restore::Result fromHere =
            Backup::Restore::restore(app.databasePath(), app.filePath(u"Back Up"_s), generation,
                                     QDateTime::currentDateTime());
        QCOMPARE(fromHere.outcome, Backup::Restore::Outcome::NotakoRuns);
        QVERIFY(Backup::Restore::message(fromHere, generation, true)
                    .startsWith(u"ほかのノタコが起動している"_s));

        // Returns once the process has ended, so the deletion and the restore below no longer meet
        // a running program.
        notako.stop();
        app.exec(u"DELETE FROM 音楽コレクション WHERE タイトル = '昼'"_s);
        const Run listed = notakoBackup(app, {u"list"_s});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY2(listed.out.contains(u"3         1  正常"_s), qPrintable(listed.out));
        const Run restored = notakoBackup(app, {u"restore"_s, today});
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
        QVERIFY2(restored.out.contains(u"の状態に戻しました。"_s), qPrintable(restored.out));
        QCOMPARE(titles(app), u"朝|昼|夜"_s);
        // A well-formed date without a generation ends with 1, like the refusal above, while an
        // argument that is no date ends with 2.
        QCOMPARE(notakoBackup(app, {u"restore"_s, u"2001-01-01"_s}).exitCode, 1);
        QCOMPARE(notakoBackup(app, {u"restore"_s, u"昨日"_s}).exitCode, 2);
    }
};

// Creates the QApplication that the forms need. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGenerationsAtStart)
#include "tst_generations.moc"
