/*
 * Checks export and import from end to end, mostly through the in-process helpers and in two tests
 * through the command-line program. The usual course is to fill a source database, export it,
 * alter the files or the target, import, and compare dumps, file bytes and the message. A refused
 * import must leave an existing target as it was and must not leave a new file behind. Tests that
 * edit a file's text also remove the manifest, so that the import gets as far as the header or row
 * in question.
 */
#include "csvfixture.h"

#include "notako/csv/exporter.h"
#include "notako/testkit/testappdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a test, except that one ending in _data fills the table for
// its namesake, which then runs once per row.
class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEveryByte();
    void badRowLeavesDatabaseUnchanged_data();
    void badRowLeavesDatabaseUnchanged();
    void badHeaderLeavesDatabaseUnchanged_data();
    void badHeaderLeavesDatabaseUnchanged();
    void importRefusesDatabaseWithData_data();
    void importRefusesDatabaseWithData();
    void rowsOfDeletedAlbumsNeedConsent();
    void manifestVouchesForWhatTheDatabaseHeld();
    void filesOfTwoExportsAreRefused();
    void emptinessIsCheckedUnderTheWriteLock();
    void commandLine();
};

// Exports, imports into a new database and exports that again. Equal files show that nothing is
// lost between the two exports; the dumps also compare storage types, which the text alone might
// hide.
void TestCsv::roundTripKeepsEveryByte() {
    TestAppDir app;
    QVERIFY(app.isValid());
    const QString database = app.databasePath();
    // 4000 + 7 + 5993 makes 10,000 characters. In UTF-8 they take 12,000 + 13 + 5,993 = 18,006
    // bytes, as the Japanese ones need three each.
    const QString longValue = QString(4000, u'あ') + u"\"引用\"、\r\n"_s + QString(5993, u'x');
    QCOMPARE(longValue.size(), 10000);
    // The first album holds what CSV has to quote or could trim: quotes, commas, mixed line
    // breaks, outer blanks, a BOM inside the text. The second alternates empty text and NULL,
    // which have to stay apart in the file. The third is plain but for a remark that is just a
    // line break.
    const QList<QVariantList> albums = {
        {u"\"引用符\" だけ"_s, u"ｶﾝﾏ, ｱﾘ"_s, u"行\r\n区切り\n混在\r末尾"_s, u"🎵𠮷野家🎶"_s,
         u"  前後の空白  "_s, u"\t"_s, u"\""_s, u","_s, u"\uFEFF先頭の BOM"_s, u"=1+2"_s,
         longValue},
        {u""_s, QVariant(), u""_s, QVariant(), u""_s, QVariant(), u""_s, QVariant(), u""_s,
         QVariant(), u""_s},
        {u"ありふれた題"_s, u"ｱｰﾃｨｽﾄ"_s, u"アーティスト"_s, u"ジャズ"_s, u"レーベル"_s,
         u"1999/01/01"_s, u"CD"_s, u"12"_s, u"2000年1月"_s, u"¥2,800"_s, u"\r\n"_s},
    };
    insertAlbums(database, albums);
    const QString track = u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES "
                          u"(?1, ?2, ?3, ?4)"_s;
    run(database, track, {1, u"01"_s, u"\"\"\"\""_s, u"a\"b\"c"_s});
    // Longer than the pieces the reader feeds the parser, shorter than the cap.
    run(database, track, {3, u"10"_s, longValue, QString(100000, u'長') + u"\r\n,\"末尾\""_s});
    // Every given column is NULL, the album link too. Such a link is not looked up, so the row
    // comes in without keepOrphans.
    run(database, track, {QVariant(), QVariant(), QVariant(), QVariant()});
    run(database, u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES (?1, ?2, ?3, ?4)"_s,
        {u"2024-02-29"_s, 3, u"024"_s, u"メモ,\r\n\"二行目\" 😀"_s});
    run(database, u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (?1, ?2, ?3)"_s,
        {3, u"総合"_s, 1});

    QTemporaryDir work;
    const QString first = work.filePath(u"first"_s), second = work.filePath(u"second"_s);
    const QString copy = work.filePath(u"copy.mdb"_s);
    QCOMPARE(exportTo(database, first), QString());
    QCOMPARE(importFrom(copy, first), QString());
    QCOMPARE(exportTo(copy, second), QString());

    for (const QString &name : Files) {
        const QByteArray bytes = readAll(QDir(first).filePath(name));
        // Each file has to start with the UTF-8 byte order mark, by which spreadsheets recognise
        // the encoding.
        QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), qPrintable(name));
        QCOMPARE(readAll(QDir(second).filePath(name)), bytes);
    }
    QVERIFY(readAll(QDir(first).filePath(Files[3]))
                .startsWith(u"\uFEFFID,アルバムID,日付ID,合計\r\n1,3,総合,1\r\n"_s.toUtf8()));
    QCOMPARE(dump(copy), dump(database));
    // Three albums, three tracks, a listening and a total make 8, so the comparison above cannot
    // pass on two empty dumps.
    QCOMPARE(dump(copy).size(), 8);
}

// Each row is appended to one file of the small collection, and `reason` is a piece of the message
// it must cause. Number 2 is free in every file but the albums, where 1 and 2 are taken, so a row
// fails for the fault it is named after.
void TestCsv::badRowLeavesDatabaseUnchanged_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("intoNewFile");

    QTest::newRow("too few columns")
        << Files[1] << QByteArray("2,1,2,曲\r\n") << u"4 個"_s << false;
    QTest::newRow("too many columns")
        << Files[2] << QByteArray("2,2024-05-02,1,2024,,余分\r\n") << u"6 個"_s << true;
    QTest::newRow("total that is no number")
        << Files[3] << QByteArray("2,2,総合,たくさん\r\n") << u"「たくさん」は整数"_s << false;
    QTest::newRow("album number with a blank")
        << Files[1] << QByteArray("2, 1,2,曲,\r\n") << u"「 1」は整数"_s << false;
    // The key 2024 would break the value rules as well, but links are checked while the values are
    // bound, before those rules run.
    QTest::newRow("listening of a missing album")
        << Files[2] << QByteArray("2,2024-05-02,99,2024,\r\n") << u"アルバムID 99"_s << true;
    QTest::newRow("duplicate album number")
        << Files[0] << QByteArray("2,三枚目,,,,,,,,,,\r\n") << u"アルバムID 2 が重複"_s << false;
    QTest::newRow("duplicate track number")
        << Files[1] << QByteArray("1,1,2,曲,\r\n") << u"ID 1 が重複"_s << false;
    QTest::newRow("empty key") << Files[1] << QByteArray(",1,2,曲,\r\n") << u"ID が空"_s << false;
    // Here too the key is refused during binding, before the value rules get to see the period
    // 2024.
    QTest::newRow("key zero") << Files[3] << QByteArray("0,1,2024,1\r\n") << u"1 以上"_s << false;
    QTest::newRow("quote inside a plain field")
        << Files[1] << QByteArray("2,1,2,曲\"名\",\r\n") << u"引用符"_s << false;
    // The row covers three lines, and the test expects the line where it begins, not the one where
    // the file ends.
    QTest::newRow("quote never closed")
        << Files[1] << QByteArray("2,1,2,\"曲,\r\n\r\nおわり") << u"閉じられない"_s << true;
    // The byte 0x8B cannot start a UTF-8 character, so the text is refused before it is bound,
    // with the column named.
    QTest::newRow("Shift_JIS text")
        << Files[1] << QByteArray("2,1,2,\x8b\xc8,\r\n") << u"収録曲 の値: UTF-8"_s << false;
    // What a spreadsheet makes of the files, and what NOTAKO never stores.
    QTest::newRow("period key that lost its 0")
        << Files[2] << QByteArray("2,2016-05-01,1,16,\r\n") << u"日付ID「16」は三桁"_s << false;
    QTest::newRow("total's period key that lost its 0")
        << Files[3] << QByteArray("2,1,16,1\r\n") << u"でも「総合」でも"_s << false;
    QTest::newRow("overall key in a listening")
        << Files[2] << QByteArray("2,2016-05-01,1,総合,\r\n") << u"日付ID「総合」"_s << false;
    // The key has its three digits but belongs to 2015, while the date asks for 016.
    QTest::newRow("period key of another year") << Files[2] << QByteArray("2,2016-05-01,1,015,\r\n")
                                                << u"期間「016」と合いません"_s << true;
    QTest::newRow("date without its year")
        << Files[2] << u"2,9月5日,1,008,\r\n"_s.toUtf8() << u"日付「9月5日」"_s << false;
    QTest::newRow("date with slashes")
        << Files[2] << QByteArray("2,2008/09/05,1,008,\r\n") << u"2008-09-05 の形"_s << false;
    // 2015 is no leap year, and 015 is the right key for it, so the date alone is at fault.
    QTest::newRow("day that does not exist")
        << Files[2] << QByteArray("2,2015-02-29,1,015,\r\n") << u"日付「2015-02-29」"_s << false;
    // The key 999 has the last three digits of the year, which leaves the date as the one thing to
    // refuse.
    QTest::newRow("year before 1000")
        << Files[2] << QByteArray("2,0999-01-01,1,999,\r\n") << u"日付「0999-01-01」"_s << false;
    // The length is given because the constructor would otherwise stop at the NUL: 6 + 3 + 1 + 3 +
    // 1 + 2 = 16 bytes, with three for each Japanese character.
    QTest::newRow("NUL byte") << Files[1] << QByteArray("2,1,2,曲\0名,\r\n", 16) << u"NUL"_s
                              << false;
    // The value is 1,048,577 bytes long, one more than MaxFieldBytes allows.
    QTest::newRow("value over the cap")
        << Files[0] << QByteArray("3,\"") + QByteArray((1 << 20) + 1, 'x') + "\",,,,,,,,,,\r\n"
        << u"1,048,576 バイトを超えて"_s << false;
    // The tail takes the open field over the cap as well, yet the message has to point to the
    // quote, which is the real cause.
    QTest::newRow("quote never closed before a long tail")
        << Files[1] << QByteArray("2,1,2,\"曲,\r\n") + QByteArray(1 << 20, 'x')
        << u"閉じていない引用符"_s << false;
}

void TestCsv::badHeaderLeavesDatabaseUnchanged_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a column missing")
        << u"ID,アルバムID,日付ID\r\n"_s.toUtf8() << u"見出しの行が違います"_s;
    QTest::newRow("columns swapped")
        << u"ID,日付ID,アルバムID,合計\r\n"_s.toUtf8() << u"見出しの行が違います"_s;
    // The encoding is checked before the names are compared, so the message speaks of Shift_JIS
    // and not of a wrong header.
    QTest::newRow("Shift_JIS") << QByteArray(
                                      "ID,\x83\x41\x83\x8b\x83\x6f\x83\x80ID,\x93\xfa\x95\x74ID,"
                                      "\x8d\x87\x8c\x76\r\n")
                               << u"Shift_JIS"_s;
    QTest::newRow("nothing") << QByteArray() << u"見出しの行がありません"_s;
}

// Albums are loaded before the totals, so their rows are already in the transaction when this
// header fails. The empty dump at the end shows that they were rolled back too.
void TestCsv::badHeaderLeavesDatabaseUnchanged() {
    QFETCH(QByteArray, header);
    QFETCH(QString, reason);
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    QTemporaryDir work;
    QCOMPARE(exportTo(source.databasePath(), work.path()), QString());
    QFile totals(work.filePath(Files[3]));
    QVERIFY(totals.open(QIODevice::WriteOnly | QIODevice::Truncate));
    totals.write(header);
    totals.close();
    // With the manifest in place, the rewritten file would be refused for not matching it,
    // whatever its header says.
    forgetManifest(work.path());

    TestAppDir target;
    const QString error = importFrom(target.databasePath(), work.path());
    QVERIFY2(error.startsWith(Files[3]), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(dump(target.databasePath()), QStringList());
}

void TestCsv::badRowLeavesDatabaseUnchanged() {
    QFETCH(QString, file);
    QFETCH(QByteArray, row);
    QFETCH(QString, reason);
    QFETCH(bool, intoNewFile);
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    QTemporaryDir work;
    const QString folder = work.filePath(u"csv"_s);
    QCOMPARE(exportTo(source.databasePath(), folder), QString());
    const QString path = QDir(folder).filePath(file);
    const qint64 line = lineCount(path) + 1;
    append(path, row);
    forgetManifest(folder);

    TestAppDir target;
    const QString database = intoNewFile ? work.filePath(u"new.mdb"_s) : target.databasePath();
    const QByteArray before = readAll(database);
    const QString error = importFrom(database, folder);
    QVERIFY2(error.startsWith(u"%1 %2 行目: "_s.arg(file).arg(line)), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (intoNewFile) {
        QVERIFY2(!QFile::exists(database), "a database made for the import stays behind");
    } else {
        // Comparing bytes asks for more than equal rows: even a rolled-back write that left a page
        // or a counter different would show.
        QVERIFY2(readAll(database) == before, "a refused import changed the database file");
        QVERIFY(!QFile::exists(database + u"-journal"_s) && !QFile::exists(database + u"-wal"_s));
        // The same for a file that keeps write-ahead logging, as one NOTAKO left open does.
        sqlite3 *handle = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(database).constData(), &handle), SQLITE_OK);
        // The journal mode is stored in the database file, so the bytes to compare with are read
        // after the switch. Closing the last connection moves the log into the file, which makes
        // that copy complete.
        QCOMPARE(sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(handle);
        const QByteArray writeAhead = readAll(database);
        // The part before the first colon is the file and line, so the second attempt has to stop
        // at the same row.
        QVERIFY(importFrom(database, folder).startsWith(error.left(error.indexOf(u':'))));
        QVERIFY2(readAll(database) == writeAhead, "a refused import changed the database file");
    }
}

void TestCsv::importRefusesDatabaseWithData_data() {
    QTest::addColumn<QString>("row");
    QTest::newRow("an album") << u"INSERT INTO 音楽コレクション (タイトル) VALUES ('既存')"_s;
    // The target has no album here, and the listening's album 5 does not exist, so looking at the
    // album table alone would take the database for empty.
    QTest::newRow("only a listening")
        << u"INSERT INTO 視聴日 (日付, アルバムID) VALUES ('2024-01-01', 5)"_s;
}

void TestCsv::importRefusesDatabaseWithData() {
    QFETCH(QString, row);
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    QTemporaryDir work;
    QCOMPARE(exportTo(source.databasePath(), work.path()), QString());

    TestAppDir target;
    run(target.databasePath(), row);
    const QStringList before = dump(target.databasePath());
    const QString error = importFrom(target.databasePath(), work.path());
    QVERIFY2(error.contains(u"すでにデータがあります"_s), qPrintable(error));
    QCOMPARE(dump(target.databasePath()), before);
}

void TestCsv::rowsOfDeletedAlbumsNeedConsent() {
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    run(source.databasePath(), u"INSERT INTO 収録曲 (アルバムID, 曲順) VALUES (2, '1')"_s);
    // The deletion leaves the album's track behind, which makes it the one orphan the export has
    // to report.
    run(source.databasePath(), u"DELETE FROM 音楽コレクション WHERE アルバムID = 2"_s);
    QTemporaryDir work;
    const QString folder = work.filePath(u"csv"_s);
    CsvTool::ExportReport report;
    QCOMPARE(exportTo(source.databasePath(), folder, &report), QString());
    QCOMPARE(report.orphanRows, 1);

    const QString copy = work.filePath(u"copy.mdb"_s);
    const QString error = importFrom(copy, folder);
    QVERIFY2(error.startsWith(u"収録曲.csv 3 行目: "_s), qPrintable(error));
    QVERIFY2(error.contains(u"--keep-orphans"_s), qPrintable(error));
    QVERIFY(!QFile::exists(copy));

    TestAppDir target;
    QCOMPARE(importFrom(target.databasePath(), folder, true), QString());
    QCOMPARE(dump(target.databasePath()), dump(source.databasePath()));
    // The deleted album's number stays used: its track must not join a new album.
    target.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('新しい')"_s);
    // Album 1 is the only one imported, so numbering from the stored rows alone would hand out 2,
    // which the kept track still links to. The import has to count linked numbers as used, hence
    // 3.
    QCOMPARE(target.scalar(u"SELECT max(アルバムID) FROM 音楽コレクション"_s), u"3"_s);
}

// Imports the same files twice. While the manifest matches, the value rules are left out and the
// odd key comes back as it was; without the manifest the same row is refused.
void TestCsv::manifestVouchesForWhatTheDatabaseHeld() {
    // Written by another program: a key that NOTAKO would not give this date.
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    run(source.databasePath(), u"UPDATE 視聴日 SET 日付ID = '2024'"_s);
    QTemporaryDir work;
    QCOMPARE(exportTo(source.databasePath(), work.path()), QString());
    const QString copy = work.filePath(u"copy.mdb"_s);
    QCOMPARE(importFrom(copy, work.path()), QString());
    QCOMPARE(dump(copy), dump(source.databasePath()));

    forgetManifest(work.path());
    const QString error = importFrom(work.filePath(u"other.mdb"_s), work.path());
    QVERIFY2(error.startsWith(u"視聴日.csv 2 行目: 日付ID「2024」"_s), qPrintable(error));
}

void TestCsv::filesOfTwoExportsAreRefused() {
    TestAppDir first, second;
    fillSmallCollection(first.databasePath());
    fillSmallCollection(second.databasePath());
    // Album 2 exists in both databases, so the longer track file would pass every check on its
    // rows. The manifest is what reveals the mix.
    run(second.databasePath(), u"INSERT INTO 収録曲 (アルバムID, 曲順) VALUES (2, '1')"_s);
    QTemporaryDir work;
    const QString a = work.filePath(u"a"_s), b = work.filePath(u"b"_s);
    QCOMPARE(exportTo(first.databasePath(), a), QString());
    QCOMPARE(exportTo(second.databasePath(), b), QString());
    // QFile::copy() does not overwrite, so the old file has to go first.
    QFile::remove(QDir(a).filePath(Files[1]));
    QVERIFY(QFile::copy(QDir(b).filePath(Files[1]), QDir(a).filePath(Files[1])));

    const QString copy = work.filePath(u"copy.mdb"_s);
    const QString error = importFrom(copy, a);
    QVERIFY2(error.startsWith(Files[1] + u" は manifest.json に記録された"_s), qPrintable(error));
    QVERIFY(!QFile::exists(copy));
}

void TestCsv::emptinessIsCheckedUnderTheWriteLock() {
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    QTemporaryDir work;
    QCOMPARE(exportTo(source.databasePath(), work.path()), QString());

    // Another program adds an album while the import starts; the target uses
    // write-ahead logging, as it does while NOTAKO has it open.
    TestAppDir target;
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(target.databasePath()).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the new album stays invisible to others
    // until the commit. An import that looked for data before it held the lock would find the
    // database empty.
    QCOMPARE(sqlite3_exec(other,
                          "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; INSERT INTO 音楽コレクション "
                          "(タイトル) VALUES ('別のプログラム')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // A separate process is needed because the import waits for the lock, which this test has to
    // release in the meantime.
    QProcess import;
    import.start(QStringLiteral(NOTAKO_CSV_PROGRAM),
                 {u"import"_s, target.databasePath(), work.path()});
    QVERIFY(import.waitForStarted());
    QTest::qWait(700); // the import is waiting for the write lock by now
    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(import.waitForFinished(30000));
    sqlite3_close(other);
    QCOMPARE(import.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(import.readAllStandardError()).contains(u"すでにデータがあります"_s),
             "the import went into a database that another program had filled");
    // The one album is the other program's, so nothing was imported after the commit.
    QCOMPARE(target.scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"1"_s);
}

// Covers the exit codes: 0 for success, 1 for an import that is refused, 2 for a command the
// program does not know.
void TestCsv::commandLine() {
    TestAppDir source;
    fillSmallCollection(source.databasePath());
    QTemporaryDir work;
    const QString folder = work.filePath(u"書き出し"_s);
    const auto notakoCsv = [](const QStringList &arguments, QByteArray *out, QByteArray *err) {
        QProcess process;
        process.start(QStringLiteral(NOTAKO_CSV_PROGRAM), arguments);
        process.waitForFinished(60000);
        *out = process.readAllStandardOutput();
        *err = process.readAllStandardError();
        return process.exitCode();
    };
    QByteArray out, err;
    QCOMPARE(notakoCsv({u"export"_s, source.databasePath(), folder}, &out, &err), 0);
    QVERIFY2(QString::fromUtf8(out).contains(u"収録曲.csv  1 行"_s), out.constData());
    QCOMPARE(err, QByteArray()); // no progress line when the output is not a terminal

    const QString copy = work.filePath(u"copy.mdb"_s);
    QCOMPARE(notakoCsv({u"import"_s, copy, folder}, &out, &err), 0);
    QCOMPARE(dump(copy), dump(source.databasePath()));

    // The same import again: the copy now holds the rows of the first one, which is reason enough
    // to refuse it.
    QCOMPARE(notakoCsv({u"import"_s, copy, folder}, &out, &err), 1);
    const QString refused = QString::fromUtf8(err);
    QVERIFY2(refused.contains(u"すでにデータがあります"_s), err.constData());
    QVERIFY2(refused.contains(u"データベースは変わっていません"_s), err.constData());

    // The folder does not exist, so the first file looked for is reported missing, and no database
    // may be made for it.
    QCOMPARE(notakoCsv({u"import"_s, work.filePath(u"other.mdb"_s), work.filePath(u"none"_s)}, &out,
                       &err),
             1);
    QVERIFY2(QString::fromUtf8(err).contains(u"音楽コレクション.csv がありません"_s),
             err.constData());
    QVERIFY(!QFile::exists(work.filePath(u"other.mdb"_s)));

    QCOMPARE(notakoCsv({u"copy"_s, copy, folder}, &out, &err), 2);
}

// Creates an application object without a GUI, so the tests run with no display while QProcess and
// qWait() still have an event loop. The moc file is included because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
