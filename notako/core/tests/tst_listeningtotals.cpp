// The totals upkeep over a real database file, without the forms.
#include "notako/core/connection.h"
#include "notako/core/listeningtotals.h"
#include "notako/testkit/testappdir.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs the upkeep of an album's listening totals on a new database for each test and compares the
// rows it leaves. store() writes listenings and totals through the test directory, the function
// under test works through the connection that init() opened, and keysOf() and totalsOf() read the
// result back as one text with "|" between rows. Listenings carry a period key such as 026 for
// 2026; the totals hold a row for each key in use and one under 総合 for their sum.
const qint64 Album = 7;
const qint64 Other = 8;

// Makes an SQL literal, with NULL for an empty text. Apostrophes are not doubled, so the text must
// hold none.
QString value(const QString &text) {
    return text.isEmpty() ? u"NULL"_s : u'\'' + text + u'\'';
}

// "date/key" per listening, "key:total" per totals row; an empty part is no value.
void store(const TestAppDir &dir, qint64 album, const QStringList &listenings,
           const QStringList &totals) {
    for (const QString &listening : listenings) {
        // "2026-01-01/" gives a date and a NULL key, "/997" a NULL date and a key, and "/" leaves
        // both NULL.
        const QStringList parts = listening.split(u'/');
        dir.exec(u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES (%1, %2, %3)"_s.arg(
            value(parts.value(0)), QString::number(album), value(parts.value(1))));
    }
    for (const QString &total : totals) {
        const QStringList parts = total.split(u':');
        // The total goes in unquoted, as a number, so unlike the key it must not be left empty.
        dir.exec(u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (%1, %2, %3)"_s.arg(
            QString::number(album), value(parts.value(0)), parts.value(1)));
    }
}

// Joining NULL to text gives NULL in SQL, hence the coalesce: a row without a key shows as ":4".
// Digits sort before 総合, which puts the overall row last, and rows with the same key follow in ID
// order.
QString totalsOf(const TestAppDir &dir, qint64 album) {
    return dir.column(u"SELECT coalesce(日付ID, '') || ':' || 合計 FROM 視聴合計 WHERE "
                      u"アルバムID = %1 ORDER BY 日付ID, ID"_s.arg(album));
}

// Ordered by ID, not by key, so the keys line up with the listenings as they were passed to
// store().
QString keysOf(const TestAppDir &dir, qint64 album) {
    return dir.column(
        u"SELECT coalesce(日付ID, '') FROM 視聴日 WHERE アルバムID = %1 ORDER BY ID"_s.arg(album));
}

} // namespace

class ListeningTotalsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void totalsFollowTheLog_data();
    void totalsFollowTheLog();
    void onlyTheAlbumIsTouched();
    void repeatedUpkeepsKeepOneRowPerKey();
    void aFailureKeepsEverythingAsItWas();
    void recountTakesTheStoredKeys();

private:
    Db::Connection &connection() { return *m_connection; }
    std::unique_ptr<TestAppDir> m_dir;
    std::shared_ptr<Db::Connection> m_connection;
};

void ListeningTotalsTest::init() {
    m_dir = std::make_unique<TestAppDir>();
    Db::Status status;
    m_connection = Db::Connection::open(m_dir->databasePath(), &status);
    QVERIFY2(m_connection, qPrintable(status.message()));
}

void ListeningTotalsTest::cleanup() {
    // The connection is let go before the directory that holds its database file.
    m_connection.reset();
    m_dir.reset();
}

void ListeningTotalsTest::totalsFollowTheLog_data() {
    QTest::addColumn<QStringList>("listenings");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("keys");  // the listenings' keys after the upkeep
    QTest::addColumn<QString>("after"); // the totals after it
    QTest::newRow("no listenings, no totals") << QStringList() << QStringList() << u""_s << u""_s;
    // Two in 1997, one in 1998, and one of 1998 just registered.
    QTest::newRow("worked example") << QStringList{u"1997-03-01/997"_s, u"1997-08-15/997"_s,
                                                   u"1998-01-02/998"_s, u"1998-05-05/"_s}
                                    << QStringList{u"997:2"_s, u"998:1"_s, u"総合:3"_s}
                                    << u"997|997|998|998"_s << u"997:2|998:2|総合:4"_s;
    QTest::newRow("a new period starts at its count")
        << QStringList{u"2026-12-19/026"_s, u"2026-12-20/026"_s} << QStringList() << u"026|026"_s
        << u"026:2|総合:2"_s;
    // The count is taken from the listenings, not adjusted: one listening is left, so the stored 2
    // becomes 1.
    QTest::newRow("a deleted listening lowers the totals")
        << QStringList{u"2026-01-01/026"_s} << QStringList{u"026:2"_s, u"総合:2"_s} << u"026"_s
        << u"026:1|総合:1"_s;
    // The date decides over a stored key: 2025-12-31 turns from 026 to 025. That lowers 026 from 2
    // to 1 and adds a row for 025, while the sum stays 2.
    QTest::newRow("a date moved to another year")
        << QStringList{u"2025-12-31/026"_s, u"2026-01-01/026"_s}
        << QStringList{u"026:2"_s, u"総合:2"_s} << u"025|026"_s << u"025:1|026:1|総合:2"_s;
    // Totals that would fall to zero are removed, the overall one included.
    QTest::newRow("the last listening gone")
        << QStringList() << QStringList{u"026:1"_s, u"総合:1"_s} << u""_s << u""_s;
    QTest::newRow("overall rows collapse to one")
        << QStringList{u"2026-01-01/026"_s}
        << QStringList{u"026:1"_s, u"総合:1"_s, u"総合:5"_s, u"総合:1"_s} << u"026"_s
        << u"026:1|総合:1"_s;
    QTest::newRow("period rows collapse to one")
        << QStringList{u"2026-01-01/026"_s} << QStringList{u"026:1"_s, u"026:1"_s} << u"026"_s
        << u"026:1|総合:1"_s;
    QTest::newRow("a listening without a date keeps its key")
        << QStringList{u"/997"_s} << QStringList() << u"997"_s << u"997:1|総合:1"_s;
    // The first listening has nothing to take a key from and stays without one. The second gets
    // 026 from its date. The overall total is 1, not 2, as it leaves out listenings without a key.
    QTest::newRow("a listening with neither counts nowhere")
        << QStringList{u"/"_s, u"2026-02-02/"_s} << QStringList() << u"|026"_s << u"026:1|総合:1"_s;
    QTest::newRow("a stored date that is no date keeps its key")
        << QStringList{u"someday/997"_s} << QStringList() << u"997"_s << u"997:1|総合:1"_s;
    QTest::newRow("a totals row without a key goes")
        << QStringList{u"2026-01-01/026"_s} << QStringList{u":4"_s, u"026:1"_s, u"総合:1"_s}
        << u"026"_s << u"026:1|総合:1"_s;
    QTest::newRow("an overall total typed over is set right")
        << QStringList{u"2026-01-01/026"_s} << QStringList{u"026:1"_s, u"総合:99"_s} << u"026"_s
        << u"026:1|総合:1"_s;
}

void ListeningTotalsTest::totalsFollowTheLog() {
    QFETCH(QStringList, listenings);
    QFETCH(QStringList, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    store(*m_dir, Album, listenings, before);
    QVERIFY(Listening::UpdateListeningTotals(connection(), Album));
    QCOMPARE(keysOf(*m_dir, Album), keys);
    QCOMPARE(totalsOf(*m_dir, Album), after);
    // One result proves that all totals share a type. With no totals left the query gives no row,
    // hence the empty text.
    QCOMPARE(m_dir->scalar(u"SELECT DISTINCT typeof(合計) FROM 視聴合計"_s),
             after.isEmpty() ? QString() : u"integer"_s);
}

void ListeningTotalsTest::onlyTheAlbumIsTouched() {
    store(*m_dir, Album, {u"2026-01-01/"_s}, {});
    // These totals are wrong on purpose: 9 for a single listening, and the overall row twice. An
    // upkeep that reached this album would change them.
    store(*m_dir, Other, {u"2025-01-01/026"_s}, {u"026:9"_s, u"総合:9"_s, u"総合:9"_s});
    QVERIFY(Listening::UpdateListeningTotals(connection(), Album));
    QCOMPARE(totalsOf(*m_dir, Album), u"026:1|総合:1"_s);
    QCOMPARE(totalsOf(*m_dir, Other), u"026:9|総合:9|総合:9"_s);
    QCOMPARE(keysOf(*m_dir, Other), u"026"_s);
    // No album: nothing at all.
    QVERIFY(Listening::UpdateListeningTotals(connection(), 0));
    // Two rows of the first album and three of the other.
    QCOMPARE(m_dir->scalar(u"SELECT count(*) FROM 視聴合計"_s), u"5"_s);
}

void ListeningTotalsTest::repeatedUpkeepsKeepOneRowPerKey() {
    store(*m_dir, Album, {u"2025-05-05/"_s}, {u"総合:1"_s});
    for (int i = 0; i < 20; ++i) {
        // The months run from 01 to 12 and then from 01 to 08 again, so some dates occur twice;
        // each listening still counts, giving 20 for 026.
        store(*m_dir, Album, {u"2026-%1-01/"_s.arg(i % 12 + 1, 2, 10, QChar(u'0'))}, {});
        QVERIFY(Listening::UpdateListeningTotals(connection(), Album));
    }
    QCOMPARE(totalsOf(*m_dir, Album), u"025:1|026:20|総合:21"_s);
}

void ListeningTotalsTest::aFailureKeepsEverythingAsItWas() {
    store(*m_dir, Album, {u"2026-01-01/"_s, u"2026-02-01/"_s}, {u"026:1"_s});
    // The overall row cannot be written: by then the keys and the period row
    // were already changed.
    m_dir->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON 視聴合計 WHEN NEW.日付ID = '総合' "
                u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    QVERIFY(!Listening::UpdateListeningTotals(connection(), Album));
    // Two empty keys joined by "|": the 026 given to both listenings was taken back along with the
    // changed period row.
    QCOMPARE(keysOf(*m_dir, Album), u"|"_s);
    QCOMPARE(totalsOf(*m_dir, Album), u"026:1"_s);
    // The connection is usable again at once.
    m_dir->exec(u"DROP TRIGGER refuse"_s);
    QVERIFY(Listening::UpdateListeningTotals(connection(), Album));
    QCOMPARE(totalsOf(*m_dir, Album), u"026:2|総合:2"_s);
}

void ListeningTotalsTest::recountTakesTheStoredKeys() {
    store(*m_dir, Album, {u"2025-01-01/026"_s, u"2026-01-01/"_s}, {});
    QVERIFY(Listening::RecountListeningTotals(connection(), Album));
    // Unlike the upkeep, the recount leaves keys alone. The listening of 2025 stays under 026, and
    // the one without a key gets none and is not counted, so both totals are 1.
    QCOMPARE(keysOf(*m_dir, Album), u"026|"_s);
    QCOMPARE(totalsOf(*m_dir, Album), u"026:1|総合:1"_s);
}

QTEST_GUILESS_MAIN(ListeningTotalsTest)
#include "tst_listeningtotals.moc"
