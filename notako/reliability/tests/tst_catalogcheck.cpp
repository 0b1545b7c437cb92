// The crash trial's check finds what it is there to find: a reported write
// that is missing, a saved value replaced by one never tried, totals that
// disagree with the log, a damaged file, a message the writer was shown.
#include "notako/reliability/crash/catalogcheck.h"
#include "notako/testkit/testappdir.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets QTest store the enum in a data column and fetch it again.
Q_DECLARE_METATYPE(TotalsCheck)

class CatalogCheckTest : public QObject {
    Q_OBJECT
private slots:
    void findsWhatIsWrong_data();
    void findsWhatIsWrong();
};

// Each row tampers with a fresh copy of the same small catalogue. The problem column is a piece of
// the expected message, not all of it; an empty one demands that nothing at all is reported.
void CatalogCheckTest::findsWhatIsWrong_data() {
    QTest::addColumn<QString>("tamper");       // SQL run on the catalogue after the writes
    QTest::addColumn<QString>("alsoReported"); // a line added to the report
    QTest::addColumn<QString>("problem");      // "" when all holds
    QTest::addColumn<TotalsCheck>("totals");
    QTest::newRow("all holds") << QString() << QString() << QString() << TotalsCheck::AgreeWithLog;
    QTest::newRow("album missing") << u"DELETE FROM 音楽コレクション"_s << QString()
                                   << u"album 1 is missing"_s << TotalsCheck::AgreeWithLog;
    QTest::newRow("saved value replaced")
        << u"UPDATE 音楽コレクション SET タイトル = 'other'"_s << QString() << u"saved was"_s
        << TotalsCheck::AgreeWithLog;
    // Accepted because the added "try" line follows the saved "field" line in the report: the
    // later value may have reached the database without being reported as saved.
    QTest::newRow("replaced by one tried after it")
        << u"UPDATE 音楽コレクション SET タイトル = 'next'"_s << u"try\t1\tタイトル\tnext"_s
        << QString() << TotalsCheck::AgreeWithLog;
    QTest::newRow("track missing")
        << u"DELETE FROM 収録曲"_s << QString() << u"track missing"_s << TotalsCheck::AgreeWithLog;
    // The listening is still there, but its memo no longer matches the reported "m", which counts
    // as missing.
    QTest::newRow("listening missing") << u"UPDATE 視聴日 SET メモ = 'x'"_s << QString()
                                       << u"listen missing"_s << TotalsCheck::AgreeWithLog;
    // Raises both totals rows to 2 while the log holds one listening.
    QTest::newRow("totals disagree") << u"UPDATE 視聴合計 SET 合計 = 合計 + 1"_s << QString()
                                     << u"totals disagree"_s << TotalsCheck::AgreeWithLog;
    QTest::newRow("a listening not yet totalled")
        << u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('2001-05-05', 1, '2001')"_s
        << QString() << u"totals disagree"_s << TotalsCheck::AgreeWithLog;
    // The same data as the row above passes here: the log has two listenings, but the period and
    // overall rows still agree with each other at 1.
    QTest::newRow("a listening not yet totalled, a register open")
        << u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('2001-05-05', 1, '2001')"_s
        << QString() << QString() << TotalsCheck::Consistent;
    // The period row now says 2 and the overall row still 1.
    QTest::newRow("a period row without its overall row")
        << u"UPDATE 視聴合計 SET 合計 = 2 WHERE 日付ID = '2001'"_s << QString()
        << u"not of one upkeep"_s << TotalsCheck::Consistent;
    QTest::newRow("an overall row alone")
        << u"DELETE FROM 視聴合計 WHERE 日付ID = '2001'"_s << QString() << u"not of one upkeep"_s
        << TotalsCheck::Consistent;
    // A zero row leaves the sum equal to the overall 1, so comparing sums alone would not find it.
    QTest::newRow("a period row of none")
        << u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (1, '2002', 0)"_s << QString()
        << u"not of one upkeep"_s << TotalsCheck::Consistent;
    // Only the stored definition changes, and the index is not rebuilt: its entry still holds the
    // title 'saved' where the definition now promises the genre 'g'. The two values must differ
    // for the mismatch to show.
    QTest::newRow("an index that disagrees with its table")
        << u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE INDEX "
           u"音楽コレクション_タイトル ON 音楽コレクション (ジャンル)' WHERE name = "
           u"'音楽コレクション_タイトル'"_s
        << QString() << u"integrity_check"_s << TotalsCheck::AgreeWithLog;
    QTest::newRow("a box was shown") << QString() << u"box\tディスクがいっぱいです"_s
                                     << u"was shown"_s << TotalsCheck::AgreeWithLog;
}

// Writes a catalogue and a matching report, tampers with one or both, and compares the check's
// verdict with the row's.
void CatalogCheckTest::findsWhatIsWrong() {
    QFETCH(QString, tamper);
    QFETCH(QString, alsoReported);
    QFETCH(QString, problem);
    QFETCH(TotalsCheck, totals);
    TestAppDir dir;
    // The first album gets ID 1, which the other rows and the report rely on. One listening makes
    // both totals rows 1, so the untouched state agrees with its log.
    dir.exec(
        u"INSERT INTO 音楽コレクション (タイトル, ジャンル) VALUES ('saved', 'g');"
        "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES (1, '1', 't', 'c');"
        "INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES ('2001-02-03', 1, "
        "'2001', 'm');"
        "INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (1, '2001', 1), (1, '総合', 1)"_s);
    QList<QStringList> report = {
        {u"album"_s, u"1"_s},
        {u"field"_s, u"1"_s, u"タイトル"_s, u"saved"_s},
        {u"track"_s, u"1"_s, u"1"_s, u"t"_s, u"c"_s},
        {u"listen"_s, u"1"_s, u"2001-02-03"_s, u"2001"_s, u"m"_s},
    };
    // Appended last, so the check reads it as having happened after the saved writes.
    if (!alsoReported.isEmpty())
        report << alsoReported.split(u'\t');
    if (!tamper.isEmpty())
        dir.exec(tamper);
    // Both ways of opening the database must give the same verdict, the second on the file as the
    // first left it.
    for (bool asCopy : {false, true}) {
        const QStringList problems = checkCatalogue(dir.databasePath(), report, asCopy, -1, totals);
        if (problem.isEmpty())
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        else
            QVERIFY2(problems.join(u'\n').contains(problem), qPrintable(problems.join(u'\n')));
    }
}

QTEST_MAIN(CatalogCheckTest)
#include "tst_catalogcheck.moc"
