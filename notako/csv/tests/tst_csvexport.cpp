// The export as a set: killed while it replaces an earlier export, on a full
// disk, into a folder that holds other things, and as workbooks that a real
// spreadsheet turns back into CSV files.
#include "csvfixture.h"

#include "notako/testkit/datasources.h"
#include "notako/testkit/testappdir.h"

#include "notako/core/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
// An exitCode of -1 means the program did not end normally, so a crash can't pass for the 0 or 1
// that the tests compare with.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs the real command line program as its own process, so exit codes and messages are tested as
// a user gets them. QProcess buffers both streams while it waits, and they are read once the
// process has ended.
Run notakoCsv(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral(NOTAKO_CSV_PROGRAM), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// `albums` albums with five tracks, two listenings and a total each, every
// title marked, so a set that mixes two collections shows in its counts.
void fillCollection(const QString &database, int albums, const QString &mark) {
    // The recursive query counts from 1 to `albums`, so the titles run 旧1, 旧2 and so on. The comma
    // in the artist and the line break and quotes in the note make every album row need CSV
    // quoting.
    run(database,
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        u"INSERT INTO 音楽コレクション (タイトル, アーティスト名, 備考) SELECT ?2 || i, "
        u"'歌手, その' || i, '一行目\n二行目 \"引用\"' FROM n"_s,
        {albums, mark});
    // A cross join with the numbers 1 to 5: each album gets five tracks, and the track titles
    // carry the mark too, so two tables can be checked for it.
    run(database,
        u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) SELECT アルバムID, t, ?1 || t "
        u"FROM 音楽コレクション, (SELECT 1 t UNION SELECT 2 UNION SELECT 3 UNION "
        u"SELECT 4 UNION SELECT 5)"_s,
        {mark});
    // Each day is paired with its own period key, because ValueRules refuses a row whose 日付ID
    // disagrees with its 日付, and these sets have to import again.
    run(database, u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) SELECT d, アルバムID, k FROM "
                  u"音楽コレクション, (SELECT '2016-05-01' d, '016' k UNION SELECT '2024-01-02', "
                  u"'024')"_s);
    run(database, u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) SELECT アルバムID, '総合', 2 "
                  u"FROM 音楽コレクション"_s);
}

// The rows of each table and the marks they carry: one collection's, or a mix.
QString contents(const QString &database) {
    // Fifty albums marked 旧 give "50 250 100 50 旧旧": four row counts, then the distinct first
    // characters of the album titles and of the track titles. A table that held both marks would
    // list two characters with a comma between them, which matches neither expected string.
    return scalarIn(database,
                    u"SELECT (SELECT count(*) FROM 音楽コレクション) || ' ' || "
                    u"(SELECT count(*) FROM 収録曲) || ' ' || (SELECT count(*) FROM 視聴日) || "
                    u"' ' || (SELECT count(*) FROM 視聴合計) || ' ' || (SELECT group_concat("
                    u"DISTINCT substr(タイトル, 1, 1)) FROM 音楽コレクション) || (SELECT "
                    u"group_concat(DISTINCT substr(収録曲, 1, 1)) FROM 収録曲)"_s);
}
} // namespace

// Each case builds its databases and folders in temporary directories of its own, so the cases
// don't depend on the order in which Qt Test runs the slots.
class TestCsvExport : public QObject {
    Q_OBJECT
private slots:
    void killedExportLeavesOneWholeSet();
    void fullDiskIsNamed();
    void folderWithOtherThingsIsLeftAlone();
    void storedNulIsRefused();
    void spreadsheetRoundTripKeepsEveryValue();
    void cellTooLongForASpreadsheetIsRefused();
};

// Puts an earlier set in the folder, starts an export of a much larger one over it, kills that at
// a growing delay and imports what the folder then holds. Either set may be found, but it must be
// whole.
void TestCsvExport::killedExportLeavesOneWholeSet() {
    QTemporaryDir work;
    const QString older = work.filePath(u"older.mdb"_s), newer = work.filePath(u"newer.mdb"_s);
    for (const QString &path : {older, newer})
        QVERIFY(Schema::createDatabaseFile(path, nullptr));
    fillCollection(older, 50, u"旧"_s);
    fillCollection(newer, 20000, u"新"_s);
    // The counts follow from fillCollection: 20000 albums give 20000 * 5 = 100000 tracks, 20000 *
    // 2 = 40000 listenings and 20000 totals.
    const QString olderSet = u"50 250 100 50 旧旧"_s, newerSet = u"20000 100000 40000 20000 新新"_s;
    const QString folder = work.filePath(u"書き出し"_s);

    // How long a whole export takes, to spread the kills over it.
    QElapsedTimer timer;
    timer.start();
    // The timed run writes to a folder of its own, so the folder under test first receives the
    // earlier set inside the loop.
    QCOMPARE(notakoCsv({u"export"_s, newer, work.filePath(u"timing"_s)}).exitCode, 0);
    const qint64 whole = timer.elapsed();

    const int kills = 24;
    int newerAfterKill = 0, olderAfterKill = 0;
    for (int i = 0; i < kills; ++i) {
        // Every round starts from the earlier set again, since the round before may have left the
        // new one. This export also has to succeed beside whatever the last kill left behind.
        QCOMPARE(exportTo(older, folder), QString());
        QProcess exporting;
        exporting.start(QStringLiteral(NOTAKO_CSV_PROGRAM), {u"export"_s, newer, folder});
        QVERIFY(exporting.waitForStarted());
        // With a whole export of 2400 ms the delays are 100, 200 and so on up to 2400 ms, so the
        // kills fall from near the start to about the end. The last ones may find the export
        // already done.
        QThread::msleep(unsigned(whole * (i + 1) / kills));
        // On Unix this is SIGKILL, which the program can't catch: no cleanup of its own runs, and
        // the folder is judged exactly as it was at that moment.
        exporting.kill();
        exporting.waitForFinished();

        // A new database name each round, so an import never meets the copy from an earlier one.
        const QString copy = work.filePath(u"copy%1.mdb"_s.arg(i));
        const QString error = importFrom(copy, folder);
        QVERIFY2(
            error.isEmpty(),
            qPrintable(u"after a kill at %1 ms: %2"_s.arg(whole * (i + 1) / kills).arg(error)));
        const QString found = contents(copy);
        QVERIFY2(
            found == olderSet || found == newerSet,
            qPrintable(u"after a kill at %1 ms the folder holds: %2"_s.arg(whole * (i + 1) / kills)
                           .arg(found)));
        (found == newerSet ? newerAfterKill : olderAfterKill)++;
    }
    qInfo("%d kills left the earlier set, %d the new one (a whole export takes %lld ms)",
          olderAfterKill, newerAfterKill, whole);
    // If no kill left the earlier set, none is known to have come before the replacement, and the
    // loop would have shown nothing about interrupted exports. The opposite count is only
    // reported, as it depends on timing.
    QVERIFY(olderAfterKill > 0);

    // The next export clears what the killed ones left beside the folder.
    QCOMPARE(notakoCsv({u"export"_s, newer, folder}).exitCode, 0);
    // QDir leaves out names that begin with a dot unless Hidden is given, and those are the names
    // looked for here. The databases, copies and export folders that are also listed pass the
    // check.
    const QStringList beside =
        QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : beside)
        QVERIFY2(!entry.startsWith(u'.'), qPrintable(entry));
}

// Fills a small tmpfs with an earlier export, lets a larger one run out of room there, and checks
// the message, the exit code and that the earlier set still imports.
void TestCsvExport::fullDiskIsNamed() {
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    // Being mapped to root in a new user namespace permits the mount without real root rights, and
    // the mount namespace keeps the disk out of the rest of the system.
    const QStringList isolate = {u"--user"_s, u"--map-root-user"_s, u"--mount"_s};
    // QProcess::execute also returns a nonzero value when the command can't start or crashes, so a
    // system that forbids such namespaces skips the case instead of failing it.
    if (unshare.isEmpty() || QProcess::execute(unshare, isolate + QStringList{u"true"_s}) != 0)
        QSKIP("no mount namespace here for a small disk of its own");
    QTemporaryDir work;
    const QString small = work.filePath(u"small.mdb"_s), large = work.filePath(u"large.mdb"_s);
    QVERIFY(Schema::createDatabaseFile(small, nullptr) &&
            Schema::createDatabaseFile(large, nullptr));
    fillCollection(small, 5, u"旧"_s);
    fillCollection(large, 20000, u"新"_s);
    // The mount point has to exist before the script mounts the disk on it.
    QDir(work.path()).mkdir(u"disk"_s);

    // A 512 KiB disk: the earlier export fits, the new one does not.
    const QString script = u"mount -t tmpfs -o size=512k tmpfs \"$1/disk\" || exit 3\n"
                           u"\"$2\" export \"$1/small.mdb\" \"$1/disk/out\" || exit 4\n"
                           u"\"$2\" export \"$1/large.mdb\" \"$1/disk/out\" 2>\"$1/error.txt\"\n"
                           u"echo $? > \"$1/exit.txt\"\n"
                           u"\"$2\" import \"$1/check.mdb\" \"$1/disk/out\" || exit 5\n"
                           u"ls -A \"$1/disk\" > \"$1/left.txt\"\n"_s;
    QProcess shell;
    // After `-c` and the script, the next argument becomes $0, so the second "sh" is needed to
    // make the work folder $1 and the program $2. The mount is gone once this shell ends, which is
    // why the import and the listing run inside the script and leave their results in the work
    // folder, outside the full disk.
    shell.start(unshare, isolate + QStringList{u"sh"_s, u"-c"_s, script, u"sh"_s, work.path(),
                                               QStringLiteral(NOTAKO_CSV_PROGRAM)});
    QVERIFY(shell.waitForFinished(120000));
    // Exit code 3 means the mount failed, 4 the first export and 5 the import after the failed
    // one. The export that is meant to fail doesn't stop the script; its status goes to exit.txt.
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    QCOMPARE(readAll(work.filePath(u"exit.txt"_s)).trimmed(), QByteArray("1"));
    const QString error = QString::fromUtf8(readAll(work.filePath(u"error.txt"_s)));
    QVERIFY2(error.contains(u"ディスクの空き容量が足りない"_s), qPrintable(error));
    QVERIFY2(!error.contains(u"Unknown error"_s), qPrintable(error));
    // Five albums give 25 tracks, 10 listenings and 5 totals, all marked 旧: the failed export
    // replaced nothing.
    QCOMPARE(contents(work.filePath(u"check.mdb"_s)), u"5 25 10 5 旧旧"_s);
    // `ls -A` lists dot files as well, so a single "out" shows that the failed export left no
    // partial files on the disk.
    QCOMPARE(readAll(work.filePath(u"left.txt"_s)), QByteArray("out\n"));
}

void TestCsvExport::folderWithOtherThingsIsLeftAlone() {
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    QTemporaryDir work;
    QFile memo(work.filePath(u"メモ.txt"_s));
    QVERIFY(memo.open(QIODevice::WriteOnly));
    memo.write("owner's own");
    memo.close();
    const QString error = exportTo(source.databasePath(), work.path());
    // The message has to name the foreign file, so the owner can see what stands in the way.
    QVERIFY2(error.contains(u"書き出し以外のもの（メモ.txt）"_s), qPrintable(error));
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"メモ.txt"_s});
    QCOMPARE(readAll(work.filePath(u"メモ.txt"_s)), QByteArray("owner's own"));
    // The parent is the shared temporary directory, so the filter takes only names built from this
    // folder's own name and ignores what other runs put there.
    QStringList beside = QDir(work.path() + u"/.."_s).entryList(QDir::Hidden | QDir::AllEntries);
    QVERIFY(beside.filter(QFileInfo(work.path()).fileName() + u".notako-csv"_s).isEmpty());
}

void TestCsvExport::storedNulIsRefused() {
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    // The NUL is bound as a parameter, between two characters, so that text after it would be lost
    // if anything treated the value as a C string.
    run(source.databasePath(), u"UPDATE 収録曲 SET 収録曲 = ?1"_s, {u"前"_s + QChar(0) + u"後"_s});
    QTemporaryDir work;
    const QString folder = work.filePath(u"csv"_s);
    const QString error = exportTo(source.databasePath(), folder);
    QVERIFY2(error.startsWith(u"表 収録曲 の ID 1 の 収録曲 は NUL 文字"_s), qPrintable(error));
    // The refusal must leave no folder behind, not even an empty one.
    QVERIFY(!QFileInfo::exists(folder));
}

// Exports workbooks, has LibreOffice save them as CSV, imports those files and compares the
// databases. It covers XlsxTable's handling of empty text, nulls and escapes with a real reader.
void TestCsvExport::spreadsheetRoundTripKeepsEveryValue() {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed (libreoffice-calc-nogui)");
    TestAppDir source;
    const QString database = source.databasePath();
    // 4000 + 6 + 5993 = 9999 characters: long, with quotes and a line break in the middle, yet
    // below XlsxTable::MaxCellCharacters.
    const QString longValue = QString(4000, u'あ') + u"\"引用\"、\n"_s + QString(5993, u'x');
    // Mostly values that a spreadsheet would reinterpret if the cells weren't text: 016 would lose
    // its zero, =1+2 would be computed, 1e5 would become a number. An empty text stands next to a
    // null because the two must stay distinct. "_x000D_" goes into the cell as "_x005F_x000D_", so
    // it is not read back as a carriage return.
    const QList<QVariantList> albums = {
        {u"016"_s, u"2008/09/05"_s, u"=1+2"_s, u"  前後の空白  "_s, u""_s, QVariant(),
         u"\"引用符\", ｶﾝﾏ"_s, u"1e5"_s, u"0012.50"_s, u"TRUE"_s, u"行\n区切り"_s},
        {u"_x000D_ のまま"_s, u"🎵𠮷野家🎶"_s, u"\t"_s, u"¥2,800"_s, u"1/2"_s, u"\uFEFF先頭"_s,
         u"-0"_s, u"3月"_s, u"2000年1月"_s, u"単独の\r"_s, longValue},
    };
    insertAlbums(database, albums);
    // The rows below refer to the two albums by the IDs 1 and 2. Again an empty text and a NULL
    // are both present.
    run(database, u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES "
                  u"(1, '01', '001', ''), (2, '10', NULL, '0x1F')"_s);
    run(database, u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES "
                  u"('2008-09-05', 1, '008', '9/5'), ('2000-01-01', 2, '000', NULL)"_s);
    run(database, u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES "
                  u"(1, '008', 1), (1, '総合', 1), (2, '000', 1)"_s);

    QTemporaryDir work;
    const QString folder = work.filePath(u"書き出し"_s), saved = work.filePath(u"保存"_s);
    const Run exported = notakoCsv({u"export"_s, u"--xlsx"_s, database, folder});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));

    // Opened in the spreadsheet and saved as CSV: UTF-8, every text cell quoted.
    QStringList arguments = {u"--headless"_s, u"--convert-to"_s,
                             u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,false,"
                             u"false,false"_s,
                             u"--outdir"_s, saved};
    // Only the extension is exchanged, so the converted files get back the names that the import
    // looks for.
    for (const QString &file : Files)
        arguments << QDir(folder).filePath(QFileInfo(file).completeBaseName() + u".xlsx"_s);
    QProcess office;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, work.filePath(u"home"_s)); // a profile of its own
    office.setProcessEnvironment(environment);
    office.start(soffice, arguments);
    QVERIFY(office.waitForFinished(180000));
    // Checking for each file here reports a failed conversion with the converter's own output,
    // before it could show up as an import error.
    for (const QString &file : Files)
        QVERIFY2(QFile::exists(QDir(saved).filePath(file)), office.readAll().constData());

    const QString copy = work.filePath(u"copy.mdb"_s);
    // The import reads the folder the spreadsheet saved to, not the one the export wrote.
    const Run imported = notakoCsv({u"import"_s, copy, saved});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    QCOMPARE(dump(copy), dump(database));
}

void TestCsvExport::cellTooLongForASpreadsheetIsRefused() {
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    // 40000 characters exceed the 32,767 a cell holds. The header is row 1 of the sheet, so the
    // second album is reported as row 3.
    run(source.databasePath(), u"UPDATE 音楽コレクション SET 備考 = ?1 WHERE アルバムID = 2"_s,
        {QString(40000, u'字')});
    QTemporaryDir work;
    const Run refused = notakoCsv({u"export"_s, u"--xlsx"_s, source.databasePath(), work.path()});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(u"3 行目の 備考 は 32,767 文字を超える"_s),
             qPrintable(refused.err));
    // The target folder existed before the export, so what is checked is that no workbook was left
    // in it.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList());
    // The same data exports as plain CSV, so the limit belongs to the workbook format alone, and
    // the refused attempt didn't make the folder unusable.
    QCOMPARE(notakoCsv({u"export"_s, source.databasePath(), work.path()}).exitCode, 0);
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
