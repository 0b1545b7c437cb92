// The album detail view with its track list and listening-date views, driven
// through their controls; the database is read back with SQL.
#include "browsefixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {
const QString Print = u"CD_PRINT"_s;
const QString Touro = u"CD_TOURO"_s;
} // namespace

class DetailTest : public QObject {
    Q_OBJECT
private slots:
    // Albums 1 and 3 are seeded with a title alone, and album 2 goes in between them with all
    // twelve columns filled. The tests count on these numbers, so the order of the three steps
    // matters.
    void init() {
        m_f = std::make_unique<BrowseFixture>();
        m_f->seedAlbums({{u"First"_s}});
        m_f->dir->exec(
            u"INSERT INTO 音楽コレクション VALUES (2, '風の歌', 'ｶｾﾞﾉｳﾀ', '風の楽団', 'ジャズ', "
            "'青空', '1997年5月', 'CD', '12', '1998/1/2', '2800', '一行目\n二行目')"_s);
        m_f->seedAlbums({{u"Empty fields"_s}});
    }
    void cleanup() { m_f.reset(); }

    void showsTheTwelveFields_data();
    void showsTheTwelveFields();
    void cancelRestoresAndClosingStores();
    void albumNumberIsNeverWritten();
    void aRowThatCannotBeStoredIsReported();
    void closingClosesTheTwoViews();
    void trackListInStoredOrder();
    void trackListSortsTheAlbumHandedOverAtTheClick_data();
    void trackListSortsTheAlbumHandedOverAtTheClick();
    void listeningDatesOldestFirstInLongDates();

private:
    // Indexes 0 to 10 are the one-line boxes. Index 11 is a QPlainTextEdit and is reached through
    // remarks().
    QLineEdit *box(int index) const {
        return m_f->child<QLineEdit>(Print, u"Text1(%1)"_s.arg(index));
    }
    QPlainTextEdit *remarks() const { return m_f->child<QPlainTextEdit>(Print, u"Text1(11)"_s); }
    void openDetail(qint64 album) {
        // The detail view takes its album from this shared value, so it is set before the form is
        // shown.
        ProcessValues::SelectedAlbumId = album;
        m_f->show(Print);
    }
    std::unique_ptr<BrowseFixture> m_f;
};

// The expected text is the twelve box texts joined with eleven bars. An album with only a title
// shows ten empty fields after it, and a number that no album has leaves all twelve boxes empty.
void DetailTest::showsTheTwelveFields_data() {
    QTest::addColumn<qint64>("album");
    QTest::addColumn<QString>("shown");
    QTest::newRow("every field")
        << qint64(2)
        << u"2|風の歌|ｶｾﾞﾉｳﾀ|風の楽団|ジャズ|青空|1997年5月|CD|12|1998/1/2|2800|"
           u"一行目\n二行目"_s;
    QTest::newRow("empty fields") << qint64(3) << u"3|Empty fields||||||||||"_s;
    QTest::newRow("no such album") << qint64(9) << u"|||||||||||"_s;
}

void DetailTest::showsTheTwelveFields() {
    QFETCH(qint64, album);
    QFETCH(QString, shown);
    openDetail(album);
    QStringList texts;
    for (int i = 0; i < 11; ++i)
        texts << box(i)->text();
    texts << remarks()->toPlainText();
    QCOMPARE(texts.join(u'|'), shown);
    // Focus arrives through the event loop, so the check is repeated until it holds or times out.
    QTRY_COMPARE(QApplication::focusWidget(), box(0));
    QVERIFY(m_f->answers->shown().isEmpty());
}

// Command5 puts the stored values back into the boxes, while Command3 closes the form and writes
// them. Typing alone does not reach the table, which the SELECT just before the close proves.
void DetailTest::cancelRestoresAndClosingStores() {
    openDetail(2);
    m_f->type(box(1), u"typed"_s);
    m_f->type(box(4), u"ロック"_s);
    m_f->click(Print, u"Command5"_s);
    QCOMPARE(box(1)->text(), u"風の歌"_s);
    QCOMPARE(box(4)->text(), u"ジャズ"_s);
    // Several boxes one after another, then the close writes them back.
    m_f->type(box(1), u"新しい題"_s);
    m_f->type(box(5), u"Blue Note"_s);
    m_f->type(box(9), u"2001-02-03"_s);
    // The price is emptied here and must be stored as NULL. The query below turns that into a 1
    // with IS NULL, since a NULL joined with || would make the whole result NULL.
    m_f->type(box(10), u""_s);
    // The click puts the cursor wherever it lands, so Ctrl+End moves it behind the last line
    // before the new line is typed.
    QTest::mouseClick(remarks()->viewport(), Qt::LeftButton);
    QTest::keyClick(remarks(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(remarks(), Qt::Key_Return);
    AlbumFixture::typeText(remarks(), u"三行目"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 2"_s),
             u"風の歌"_s);
    m_f->click(Print, u"Command3"_s);
    QVERIFY(!FormManager::instance().isLoaded(Print));
    QVERIFY(m_f->answers->shown().isEmpty());
    // An emptied box stores no value.
    QCOMPARE(m_f->dir->scalar(u"SELECT タイトル||'|'||レーベル||'|'||購入日||'|'||ジャンル||'|'||"
                              "(購入価格 IS NULL)||'|'||備考 FROM 音楽コレクション "
                              "WHERE アルバムID = 2"_s),
             u"新しい題|Blue Note|2001-02-03|ジャズ|1|一行目\n二行目\n三行目"_s);
    QCOMPARE(m_f->dir->column(u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID"_s),
             u"First|新しい題|Empty fields"_s);
}

// A typed album number is undone by Command5 like other text. On closing, the number stays 2 in
// the table, the title typed beside it is stored all the same, and one message names the column
// アルバムID.
void DetailTest::albumNumberIsNeverWritten() {
    openDetail(2);
    m_f->type(box(0), u"99"_s);
    m_f->click(Print, u"Command5"_s);
    QCOMPARE(box(0)->text(), u"2"_s);
    m_f->type(box(0), u"99"_s);
    m_f->type(box(1), u"題"_s);
    m_f->click(Print, u"Command3"_s);
    QCOMPARE(m_f->dir->column(u"SELECT アルバムID FROM 音楽コレクション ORDER BY 1"_s), u"1|2|3"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT タイトル||ジャンル FROM 音楽コレクション "
                              "WHERE アルバムID = 2"_s),
             u"題ジャズ"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 48);
    QVERIFY(m_f->answers->shown().first().text.contains(u"アルバムID"_s));
}

// The typed title has no row left to go to when the form closes. No keeps the window and the text,
// Yes closes it and gives the text up; the row is not inserted again.
void DetailTest::aRowThatCannotBeStoredIsReported() {
    m_f->show(u"CD_MAIN"_s);
    openDetail(2);
    m_f->type(box(1), u"題"_s);
    // Meanwhile the album goes, through another program.
    m_f->dir->exec(u"DELETE FROM 音楽コレクション WHERE アルバムID = 2"_s);
    // The user is asked, and keeps the window with a No.
    m_f->click(Print, u"Command3"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 36);
    QVERIFY(FormManager::instance().isLoaded(Print));
    QCOMPARE(box(1)->text(), u"題"_s);
    // Emptied so that the size checked below counts the second question alone.
    m_f->answers->clear();
    m_f->answers->queue(MessageBox::Answer::Yes);
    m_f->click(Print, u"Command3"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QVERIFY(!FormManager::instance().isLoaded(Print));
    QCOMPARE(m_f->dir->column(u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID"_s),
             u"First|Empty fields"_s);
    // The program goes on.
    openDetail(1);
    QCOMPARE(box(1)->text(), u"First"_s);
}

void DetailTest::closingClosesTheTwoViews() {
    openDetail(2);
    m_f->click(Print, u"Command1"_s);
    // The track list opened by Command1 is now in front, so the detail view is made active again
    // before its next button is clicked.
    m_f->activate(Print);
    m_f->click(Print, u"Command2"_s);
    QVERIFY(FormManager::instance().isLoaded(u"CD_PRKYO"_s));
    QVERIFY(FormManager::instance().isLoaded(u"CD_PRDAY"_s));
    m_f->activate(Print);
    m_f->click(Print, u"Command3"_s);
    QCOMPARE(FormManager::instance().loadedNames(), QStringList());
}

// Until a heading is clicked the tracks stand as they were stored, not in the
// order of an index (track numbers as text: 1, 10, 2, 4).
void DetailTest::trackListInStoredOrder() {
    const QString Tracks = u"CD_PRKYO"_s;
    m_f->dir->exec(u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES "
                   "(1, '2', 'b'), (1, '1', 'a'), (2, '3', 'x'), (1, '10', 'j'), (1, '4', 'd')"_s);
    m_f->show(Touro);
    // With no row chosen yet, the browser hands over its first album, number 1; track 3 of album 2
    // must therefore not appear.
    m_f->click(Touro, u"Command4"_s);
    m_f->click(Print, u"Command1"_s);
    QCOMPARE(m_f->gridColumn(Tracks, u"DBGrid1"_s), u"2|1|10|4"_s);
    m_f->clickHeading(Tracks, u"DBGrid1"_s, 0);
    QCOMPARE(m_f->gridColumn(Tracks, u"DBGrid1"_s), u"1|10|2|4"_s);
}

void DetailTest::trackListSortsTheAlbumHandedOverAtTheClick_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("sorted");
    // Track numbers are text: 1, 10, 2.
    QTest::newRow("track order") << 0 << u"1|10|2"_s;
    // Album 2 holds w on track 2, x on track 10 and y on track 1, so by title the tracks read 2,
    // 10, 1.
    QTest::newRow("title") << 1 << u"2|10|1"_s;
    // The comments a, b and c stand on tracks 10, 1 and 2.
    QTest::newRow("comment") << 2 << u"10|1|2"_s;
}

// The track list is opened on album 1 and stays open while the browser hands over album 2. The
// click on a heading must then list the tracks of album 2, not sort those of album 1.
void DetailTest::trackListSortsTheAlbumHandedOverAtTheClick() {
    QFETCH(int, column);
    QFETCH(QString, sorted);
    const QString Tracks = u"CD_PRKYO"_s;
    m_f->dir->exec(u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES "
                   "(1, '2', 'c', 'z'), (1, '1', 'b', 'y'), (2, '10', 'x', 'a'), "
                   "(2, '2', 'w', 'c'), (2, '1', 'y', 'b')"_s);
    m_f->show(Touro);
    m_f->click(Touro, u"Command4"_s);
    m_f->click(Print, u"Command1"_s);
    // The first album's tracks, in the database's order until a heading is clicked.
    QStringList titles = m_f->gridColumn(Tracks, u"DBGrid1"_s, 1).split(u'|');
    titles.sort();
    QCOMPARE(titles, (QStringList{u"b"_s, u"c"_s}));
    // Another album chosen in the browser and handed over to the detail view.
    m_f->activate(Touro);
    m_f->clickCell(Touro, u"DBGrid1"_s, 1);
    m_f->click(Touro, u"Command4"_s);
    m_f->activate(Tracks);
    m_f->clickHeading(Tracks, u"DBGrid1"_s, column);
    QCOMPARE(m_f->gridColumn(Tracks, u"DBGrid1"_s), sorted);
    QCOMPARE(m_f->grid(Tracks, u"DBGrid1"_s)->model()->columnCount(), 3);
}

// Rows go in out of date order, and the one of album 1 must not show. Stored dates such as
// 1999-12-31 come out in the long form 1999年12月31日.
void DetailTest::listeningDatesOldestFirstInLongDates() {
    const QString Dates = u"CD_PRDAY"_s;
    m_f->dir->exec(u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES "
                   "('2001-03-04', 2, '2001', 'b'), ('1999-12-31', 2, '1999', NULL), "
                   "('2000-01-02', 1, '2000', 'other'), ('2000-01-02', 2, '2000', 'a')"_s);
    openDetail(2);
    m_f->click(Print, u"Command2"_s);
    QCOMPARE(m_f->gridColumn(Dates, u"DBGrid1"_s), u"1999年12月31日|2000年1月2日|2001年3月4日"_s);
    // The NULL note of the oldest date reads as empty text, hence the bar at the front.
    QCOMPARE(m_f->gridColumn(Dates, u"DBGrid1"_s, 1), u"|a|b"_s);
    // The dates stay in date order.
    m_f->clickHeading(Dates, u"DBGrid1"_s, 1);
    QCOMPARE(m_f->gridColumn(Dates, u"DBGrid1"_s, 1), u"|a|b"_s);
    QCOMPARE(FormManager::instance().form(Dates)->frameGeometry().topLeft(),
             QPoint(Twips::toPixels(1000), Twips::toPixels(1400)));
}

QTEST_MAIN(DetailTest)
#include "tst_detail.moc"
