// The generator as its users run it: a real process writing a real file, read
// back with plain SQL.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The rows of a query, one line each, columns joined by "|".
QString query(const QString &path, const QString &sql) {
    sqlite3 *handle = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // After a failed prepare the statement stays null, so the loop below is skipped and the
        // error text is the only row.
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK)
            rows << u"error: "_s + QString::fromUtf8(sqlite3_errmsg(handle));
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            rows << columns.join(u'|');
        }
        sqlite3_finalize(statement);
    }
    // Also needed when opening failed, as SQLite may hand out a handle even then.
    sqlite3_close(handle);
    return rows.join(u'\n');
}

// Runs the generator to its end and returns its exit code, or -1 when it does not start or finish
// within 60 seconds. Its error output is shown as a warning for any other code than 0, expected
// refusals included.
int generate(const QStringList &arguments) {
    QProcess process;
    process.start(QString::fromUtf8(NOTAKO_GENERATE), arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (process.exitCode() != 0)
        qWarning("%s", process.readAllStandardError().constData());
    return process.exitCode();
}

} // namespace

class GenerateTest : public QObject {
    Q_OBJECT
private slots:
    void countsAndTotals_data();
    void countsAndTotals();
    void sameSeedSameCollection();
    void refusesAnExistingFileAndBadOptions();

private:
    // Shared by all the tests and removed with its files at the end. Each generated collection
    // needs a file name of its own, since an existing file is refused.
    QTemporaryDir m_dir;
};

void GenerateTest::countsAndTotals_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("counts"); // albums, tracks, listenings, heavy album's
    QTest::addColumn<int>("firstYear");
    // With only the albums given, the expected counts are 12 tracks and 10 listenings per album,
    // and half of the 600 listenings fall on one album.
    QTest::newRow("defaults per album")
        << QStringList{u"--albums"_s, u"60"_s} << QList<int>{60, 720, 600, 300} << 1997;
    // 7 tracks cannot reach 40 albums, so at least 33 have none. Two years ending with 1999 begin
    // with 1998.
    QTest::newRow("fewer tracks than albums, two years")
        << QStringList{u"--albums"_s,     u"40"_s,   u"--tracks"_s, u"7"_s,
                       u"--listenings"_s, u"90"_s,   u"--years"_s,  u"2"_s,
                       u"--last-year"_s,  u"1999"_s, u"--heavy"_s,  u"20"_s}
        << QList<int>{40, 7, 90, 20} << 1998;
    // Leaving out the listenings does not touch the tracks: 5 albums still have 60.
    QTest::newRow("no listenings") << QStringList{u"--albums"_s, u"5"_s, u"--listenings"_s, u"0"_s}
                                   << QList<int>{5, 60, 0, 0} << 1997;
    QTest::newRow("empty") << QStringList{u"--albums"_s, u"0"_s} << QList<int>{0, 0, 0, 0} << 1997;
}

// Runs once for each row above and checks the tables against each other as well as against the
// counts. The period key is the second to fourth characters of the date: 1998-03-05 has 998.
void GenerateTest::countsAndTotals() {
    QFETCH(QStringList, options);
    QFETCH(QList<int>, counts);
    QFETCH(int, firstYear);
    // The row's name serves as the file name, so the names must be valid and different.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(generate(QStringList{path} + options), 0);

    const auto count = [&](const QString &sql) { return query(path, sql).toInt(); };
    QCOMPARE(count(u"SELECT COUNT(*) FROM 音楽コレクション"_s), counts.at(0));
    QCOMPARE(count(u"SELECT COUNT(*) FROM 収録曲"_s), counts.at(1));
    QCOMPARE(count(u"SELECT COUNT(*) FROM 視聴日"_s), counts.at(2));
    // The largest sum belongs to the heavy album. Without listenings MAX gives NULL, which reads
    // as an empty text and so as 0.
    QCOMPARE(count(u"SELECT MAX(合計) FROM 視聴合計 WHERE 日付ID = '総合'"_s), counts.at(3));
    // Every track and listening belongs to an album; the track count is typed right.
    QCOMPARE(count(u"SELECT COUNT(*) FROM 収録曲 WHERE アルバムID NOT IN "
                   u"(SELECT アルバムID FROM 音楽コレクション)"_s),
             0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM 視聴日 WHERE アルバムID NOT IN "
                   u"(SELECT アルバムID FROM 音楽コレクション)"_s),
             0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM 音楽コレクション m WHERE CAST(収録曲数 AS INTEGER) <> "
                   u"(SELECT COUNT(*) FROM 収録曲 t WHERE t.アルバムID = m.アルバムID)"_s),
             0);
    // Dates inside the years asked for, each with its period key.
    QCOMPARE(count(u"SELECT COUNT(*) FROM 視聴日 WHERE 日付ID IS NOT substr(日付, 2, 3) "
                   u"OR 日付 NOT GLOB '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]'"_s),
             0);
    // Compared as text: "1998-03-05" sorts after "1998" because it is longer with the same
    // beginning, while "1997-12-31" sorts before it. Without listenings there is no smallest date
    // to compare.
    if (counts.at(2) > 0)
        QVERIFY(query(path, u"SELECT MIN(日付) FROM 視聴日"_s) >= QString::number(firstYear));

    // The totals as the upkeep keeps them: one row per album and period with its
    // count, one "総合" row per listened album with their sum, nothing else.
    QCOMPARE(count(u"SELECT COUNT(*) FROM (SELECT アルバムID a, 日付ID k, COUNT(*) n FROM 視聴日 "
                   u"GROUP BY 1, 2) v WHERE NOT EXISTS (SELECT 1 FROM 視聴合計 t WHERE "
                   u"t.アルバムID = v.a AND t.日付ID = v.k AND t.合計 = v.n)"_s),
             0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM (SELECT アルバムID a, COUNT(*) n FROM 視聴日 GROUP BY 1) "
                   u"v WHERE NOT EXISTS (SELECT 1 FROM 視聴合計 t WHERE t.アルバムID = v.a AND "
                   u"t.日付ID = '総合' AND t.合計 = v.n)"_s),
             0);
    // The two checks above show that the needed rows are there; the equal number then rules out
    // others. An album heard in two periods accounts for three rows, two periods and one sum.
    QCOMPARE(count(u"SELECT COUNT(*) FROM 視聴合計"_s),
             count(u"SELECT COUNT(*) FROM (SELECT DISTINCT アルバムID, 日付ID FROM 視聴日)"_s) +
                 count(u"SELECT COUNT(DISTINCT アルバムID) FROM 視聴日"_s));
    // Nulls are asked for by themselves, because a comparison with NULL is neither true nor false
    // in SQL.
    QCOMPARE(count(u"SELECT COUNT(*) FROM 視聴合計 WHERE アルバムID IS NULL OR 日付ID IS NULL OR "
                   u"合計 IS NULL OR 合計 < 1"_s),
             0);
}

// The whole content is compared as text, and the tables are read without an ORDER BY, so the rows
// must also come back in the same order.
void GenerateTest::sameSeedSameCollection() {
    const auto collection = [this](const QString &name, const QString &seed) {
        const QString path = m_dir.filePath(name);
        if (generate({path, u"--albums"_s, u"30"_s, u"--seed"_s, seed}) != 0)
            return QString();
        QString all;
        for (const QString &table :
             {u"音楽コレクション"_s, u"収録曲"_s, u"視聴日"_s, u"視聴合計"_s})
            all += query(path, u"SELECT * FROM "_s + table);
        return all;
    };
    const QString first = collection(u"seed7a"_s, u"7"_s);
    // A failed run gives an empty string; without this check two failures would pass as equal
    // collections.
    QVERIFY(!first.isEmpty());
    QCOMPARE(collection(u"seed7b"_s, u"7"_s), first);
    QVERIFY(collection(u"seed8"_s, u"8"_s) != first);
}

// A refusal must show in the exit code and also leave the disk as it was, both for a file already
// there and for one not yet made.
void GenerateTest::refusesAnExistingFileAndBadOptions() {
    const QString path = m_dir.filePath(u"ONBAKO.mdb"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QVERIFY(generate({path, u"--albums"_s, u"3"_s}) != 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read back whole, so a file emptied or added to before the refusal would be noticed.
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    // Options it cannot honour are refused before anything is written.
    const QString bad = m_dir.filePath(u"bad"_s);
    // Three kinds of refusal: a value that is no number, a last year of 1010, and tracks without
    // an album to belong to. They can share one path because none may create the file, which is
    // checked once after the last.
    QVERIFY(generate({bad, u"--albums"_s, u"many"_s}) != 0);
    QVERIFY(generate({bad, u"--albums"_s, u"3"_s, u"--last-year"_s, u"1010"_s}) != 0);
    QVERIFY(generate({bad, u"--albums"_s, u"0"_s, u"--tracks"_s, u"5"_s}) != 0);
    QVERIFY(!QFile::exists(bad));
}

QTEST_GUILESS_MAIN(GenerateTest)
#include "tst_generate.moc"
