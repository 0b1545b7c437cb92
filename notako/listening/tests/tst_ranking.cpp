// The listening ranking, opened from the main menu; totals are stored with SQL
// or by the register, and the rank rows and the best-1000 list are read back.
#include "listeningfixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/shell/processvalues.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {
// Command4 fills the rank rows and Command7 shows the long list.
const QString Ranking = u"CD_RUNKI"_s;
const QString Top10 = u"Command4"_s;
const QString Best1000 = u"Command7"_s;
} // namespace

class RankingTest : public QObject {
    Q_OBJECT
private slots:
    void controlsStandWhereDesigned_data();
    void controlsStandWhereDesigned();
    // Runs before each test function and again for each data row; cleanup drops the fixture even
    // after a failed check.
    void init() { m_f = std::make_unique<ListeningFixture>(); }
    void cleanup() { m_f.reset(); }

    void opensFromTheMainMenu();
    void equalTotalsInAlbumOrder();
    void longNamesShowTheirBeginning();
    void anAlbumWithTwoRowsInAPeriod();
    void periodsThatFindNothing_data();
    void periodsThatFindNothing();
    void aTypedQuoteIsLookedForLiterally();
    void aDeletedAlbumIsRankedButNotListed();
    void theButtonsSwitchTheDisplays();
    void bestListEditsGoToTheirTables();
    void periodListOffersTheStoredKeys();
    void fromRegisterToRanking();

private:
    // k counts from zero like the control names, so k = 0 is the first rank.
    QString text(const char *array, int k) const {
        return m_f->child<QLineEdit>(Ranking, u"%1(%2)"_s.arg(QLatin1String(array)).arg(k))->text();
    }
    // "title/artist/total" of the ranks, "|" between them; ranks 1 to 10.
    QString ranks(int count = 10) const {
        QStringList rows;
        for (int k = 0; k < count; ++k)
            rows << text("Text1", k) + u'/' + text("Text5", k) + u'/' + text("Text2", k);
        return rows.join(u'|');
    }
    // The best-1000 list, "album,title,artist,total" per line.
    QString bestList() const {
        // Reads the model and not the painted cells, so rows scrolled out of view count too.
        QAbstractItemModel *model = grid()->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            rows << cells.join(u',');
        }
        return rows.join(u'|');
    }
    Db::BoundGrid *grid() const { return m_f->child<Db::BoundGrid>(Ranking, u"DBGrid2"_s); }
    Db::LookupCombo *periodList() const {
        return m_f->child<Db::LookupCombo>(Ranking, u"DBCombo1"_s);
    }
    // Takes the way an owner takes, through the menu button, and waits until the manager reports
    // the form as loaded.
    void open() {
        m_f->show(u"CD_MAIN"_s);
        m_f->click(u"CD_MAIN"_s, u"Command3"_s);
        QTRY_VERIFY(FormManager::instance().isLoaded(Ranking));
    }
    // The period is typed and not picked, so that texts the list does not offer can be tried as
    // well.
    void press(const QString &button, const QString &period) {
        m_f->type(periodList(), period);
        m_f->click(Ranking, button);
    }
    // A rank without an album reads as no title, no artist and the 0 that showRanks writes, so a
    // count of 2 gives "//0|//0".
    static QString emptyRanks(int count) { return QStringList(count, u"//0"_s).join(u'|'); }
    std::unique_ptr<ListeningFixture> m_f;
};

void RankingTest::opensFromTheMainMenu() {
    open();
    Form *form = FormManager::instance().form(Ranking);
    QCOMPARE(form->windowTitle(), u"視聴ランキング表示"_s);
    for (int k = 0; k < 10; ++k) {
        // Before any ranking the artist boxes hold the eight blanks from buildRankRows, and titles
        // and totals are empty; a 0 would mean that a ranking had already run.
        QCOMPARE(text("Text5", k), u"        "_s);
        QCOMPARE(text("Text1", k) + text("Text2", k), QString());
    }
    QCOMPARE(m_f->child<QLabel>(Ranking, u"Label2(9)"_s)->text(), u"第１０位"_s);
    // Row 0 is larger and blue, its label only larger.
    auto *first = m_f->child<QLineEdit>(Ranking, u"Text1(0)"_s);
    QCOMPARE(first->font().pointSize(), 12);
    QCOMPARE(first->palette().color(QPalette::Text), QColor(0, 0, 255));
    QCOMPARE(m_f->child<QLabel>(Ranking, u"Label2(0)"_s)->font().pointSize(), 12);
    QVERIFY(m_f->child<QLineEdit>(Ranking, u"Text1(1)"_s)->font().pointSize() < 12);
    // These controls exist from the start but must not be seen: the long list until its button is
    // pressed, the others not at all.
    for (const QString &hidden : {u"DBGrid2"_s, u"DBGrid1"_s, u"Text3"_s, u"Text4"_s, u"Command1"_s,
                                  u"Command2"_s, u"Command3"_s})
        QVERIFY2(!m_f->child<QWidget>(Ranking, hidden)->isVisible(), qPrintable(hidden));
    // Pressing the menu's button again only brings it forward.
    m_f->type(periodList(), u"総合"_s);
    m_f->click(u"CD_MAIN"_s, u"Command3"_s);
    QCOMPARE(periodList()->currentText(), u"総合"_s);
}

void RankingTest::equalTotalsInAlbumOrder() {
    // Album numbers rise from a to c while the totals are stored from c to a, so the tie at 5 can
    // come out as A before B only through the album number and not through row order.
    const qint64 a = m_f->addAlbum(u"A"_s, u"a"_s);
    const qint64 b = m_f->addAlbum(u"B"_s, u"b"_s);
    const qint64 c = m_f->addAlbum(u"C"_s, u"c"_s);
    m_f->addTotal(c, u"総合"_s, 3);
    m_f->addTotal(b, u"総合"_s, 5);
    m_f->addTotal(a, u"総合"_s, 5);
    // Must not mix with A's 5 in 総合; asked for by itself, it gives the 1.
    m_f->addTotal(a, u"026"_s, 1); // another period
    open();
    press(Top10, u"総合"_s);
    QCOMPARE(ranks(), u"A/a/5|B/b/5|C/c/3|"_s + emptyRanks(7));
    press(Top10, u"026"_s);
    // The ranking before filled three rows, so the second row also shows that old names and totals
    // are cleared.
    QCOMPARE(ranks(2), u"A/a/1|//0"_s);
}

// A title or artist longer than its box shows its beginning, not its end.
void RankingTest::longNamesShowTheirBeginning() {
    const QString title = u"鏡と永遠 完全版 ～リマスター・デラックス・エディション～ 第一集"_s;
    const QString artist = u"ラコマ・ブルースシスターズ・アンド・ザ・ナイトバンド"_s;
    m_f->addTotal(m_f->addAlbum(title, artist), u"総合"_s, 9);
    open();
    press(Top10, u"総合"_s);
    QCOMPARE(ranks(1), title + u'/' + artist + u"/9"_s);
    for (const QString &name : {u"Text1(0)"_s, u"Text5(0)"_s}) {
        auto *box = m_f->child<QLineEdit>(Ranking, name);
        // Makes sure the text really overflows its box; if it fitted, the cursor position would
        // say nothing about which end is seen.
        QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) > box->width());
        QCOMPARE(box->cursorPosition(), 0);
    }
}

void RankingTest::anAlbumWithTwoRowsInAPeriod() {
    const qint64 a = m_f->addAlbum(u"A"_s, u"a"_s);
    const qint64 b = m_f->addAlbum(u"B"_s, u"b"_s);
    m_f->addTotal(a, u"026"_s, 4);
    m_f->addTotal(b, u"026"_s, 5);
    m_f->addTotal(a, u"026"_s, 7);
    open();
    press(Top10, u"026"_s);
    // A is placed with its better row, 7. Its other row goes out with the album number, so B comes
    // second and the third rank is empty instead of A with 4.
    QCOMPARE(ranks(3), u"A/a/7|B/b/5|//0"_s);
    press(Best1000, u"026"_s);
    // The list works row by row, so A appears with 7 and again with 4. The first arg fills both
    // places marked %1, the second the one marked %2.
    QCOMPARE(bestList(), u"%1,A,a,7|%2,B,b,5|%1,A,a,4"_s.arg(a).arg(b));
}

void RankingTest::periodsThatFindNothing_data() {
    QTest::addColumn<QString>("period");
    QTest::newRow("empty") << QString();
    QTest::newRow("no such period") << u"999"_s;
    // Pasted into the statement, this text would change its condition; passed as a parameter, it
    // equals no stored key.
    QTest::newRow("a quote") << u"0' OR '1'='1"_s;
}

void RankingTest::periodsThatFindNothing() {
    QFETCH(QString, period);
    // One total does exist, so an empty result comes from the period asked for and not from an
    // empty table.
    m_f->addTotal(m_f->addAlbum(u"A"_s), u"総合"_s, 2);
    open();
    press(Top10, period);
    QCOMPARE(ranks(), emptyRanks(10));
    press(Best1000, period);
    QVERIFY(grid()->isVisible());
    QCOMPARE(grid()->model()->rowCount(), 0);
    // Finding nothing is not a failed read, so no message may appear in either display.
    QVERIFY(m_f->answers->shown().isEmpty());
}

void RankingTest::aTypedQuoteIsLookedForLiterally() {
    const qint64 a = m_f->addAlbum(u"A"_s, u"a"_s);
    // The quote is part of the stored key and has to match as typed; B's larger total lies under
    // another period and must stay out.
    m_f->addTotal(a, u"a'b"_s, 2);
    m_f->addTotal(m_f->addAlbum(u"B"_s), u"総合"_s, 9);
    open();
    press(Top10, u"a'b"_s);
    QCOMPARE(ranks(2), u"A/a/2|//0"_s);
    press(Best1000, u"a'b"_s);
    QCOMPARE(bestList(), u"%1,A,a,2"_s.arg(a));
}

void RankingTest::aDeletedAlbumIsRankedButNotListed() {
    const qint64 kept = m_f->addAlbum(u"Kept"_s, u"k"_s);
    const qint64 gone = m_f->addAlbum(u"Gone"_s, u"g"_s);
    m_f->addTotal(kept, u"総合"_s, 1);
    m_f->addTotal(gone, u"総合"_s, 6);
    m_f->dir->exec(u"DELETE FROM 音楽コレクション WHERE アルバムID = %1"_s.arg(gone));
    open();
    press(Top10, u"総合"_s);
    // Placing reads the totals table alone, so the deleted album keeps first place with its 6, but
    // the name look-up finds no row.
    QCOMPARE(ranks(3), u"//6|Kept/k/1|//0"_s);
    press(Best1000, u"総合"_s);
    // The long list joins the collection, which drops the row whose album is gone.
    QCOMPARE(bestList(), u"%1,Kept,k,1"_s.arg(kept));
}

void RankingTest::theButtonsSwitchTheDisplays() {
    m_f->addTotal(m_f->addAlbum(u"A"_s), u"総合"_s, 1);
    open();
    // Looks at all thirty boxes, ten ranks of three, so a single one left hidden fails the test.
    const auto rankBoxesShown = [this] {
        for (int k = 0; k < 10; ++k)
            for (const char *array : {"Text1", "Text5", "Text2"})
                if (!m_f->child<QLineEdit>(Ranking, u"%1(%2)"_s.arg(QLatin1String(array)).arg(k))
                         ->isVisible())
                    return false;
        return true;
    };
    press(Best1000, u"総合"_s);
    QVERIFY(grid()->isVisible());
    // One box from the middle stands for the rest here; the way back is checked in full.
    QVERIFY(!m_f->child<QLineEdit>(Ranking, u"Text5(3)"_s)->isVisible());
    press(Top10, u"総合"_s);
    QVERIFY(!grid()->isVisible());
    QVERIFY(rankBoxesShown());
}

void RankingTest::bestListEditsGoToTheirTables() {
    // The totals come to 9, 8 and 7, so the list keeps the order of adding: grid row 0 is album 1,
    // row 2 is album 3.
    for (int i = 1; i <= 3; ++i)
        m_f->addTotal(m_f->addAlbum(u"T%1"_s.arg(i), u"a%1"_s.arg(i)), u"総合"_s, 10 - i);
    open();
    press(Best1000, u"総合"_s);
    // One row after another: a title, an artist, a total.
    ListeningFixture::typeIntoCell(grid(), 0, 1, u"新しい題"_s);
    // Columns 1 and 2 come from the collection and column 3 from the totals. The list is one join,
    // yet each edit has to reach its own table.
    ListeningFixture::typeIntoCell(grid(), 1, 2, u"Artist"_s);
    ListeningFixture::typeIntoCell(grid(), 2, 3, u"42"_s);
    // The album number takes no typing.
    grid()->setCurrentIndex(grid()->model()->index(0, 0));
    QTest::keyClick(grid(), Qt::Key_F2);
    QTest::keyClick(grid(), '9');
    // With the focus still on the grid, neither F2 nor the digit has opened an editor.
    QCOMPARE(QApplication::focusWidget(), grid());
    // The 42 has to be stored before the SQL below reads it. Typing the same title again moves off
    // that row without changing any other value.
    ListeningFixture::typeIntoCell(grid(), 0, 1, u"新しい題"_s); // leaves row 2
    QCOMPARE(m_f->dir->column(u"SELECT タイトル || '/' || アーティスト名 FROM 音楽コレクション "
                              u"ORDER BY アルバムID"_s),
             u"新しい題/a1|T2/Artist|T3/a3"_s);
    QCOMPARE(m_f->dir->column(u"SELECT アルバムID || ':' || 合計 FROM 視聴合計 ORDER BY ID"_s),
             u"1:9|2:8|3:42"_s);
}

void RankingTest::periodListOffersTheStoredKeys() {
    const qint64 a = m_f->addAlbum(u"A"_s);
    m_f->addTotal(a, u"025"_s, 1);
    m_f->addTotal(a, u"026"_s, 1);
    m_f->addTotal(a, u"総合"_s, 2);
    // A second album under 総合 gives that key two rows, while the list may offer it only once.
    m_f->addTotal(m_f->addAlbum(u"B"_s), u"総合"_s, 1);
    open();
    periodList()->showPopup();
    QStringList items;
    for (int i = 0; i < periodList()->count(); ++i)
        items << periodList()->itemText(i);
    periodList()->hidePopup();
    // The list's statement asks for no order, so the items are sorted before they are compared.
    items.sort();
    QCOMPARE(items, (QStringList{u"025"_s, u"026"_s, u"総合"_s}));
}

void RankingTest::fromRegisterToRanking() {
    // The owner logs two listenings of a new album and closes the register.
    const qint64 album = m_f->addAlbum(u"初聴き"_s, u"誰か"_s);
    // An album that already leads 総合 with 1 has to fall behind the new one with 2.
    m_f->addTotal(m_f->addAlbum(u"Old"_s), u"総合"_s, 1);
    m_f->openRegister(album, u"初聴き"_s, u"誰か"_s);
    m_f->click(u"CD_CICYO"_s, u"Command1"_s);
    m_f->click(u"CD_CICYO"_s, u"Command1"_s);
    // The close is what turns the listenings into totals, so it must come before the ranking is
    // read.
    m_f->click(u"CD_CICYO"_s, u"Command2"_s);
    open();
    const QString year = m_f->keyOf(m_f->today().year());
    // Both listenings are of today, so they count 2 under this year's key and 2 under 総合.
    for (const QString &period : {year, u"総合"_s}) {
        press(Top10, period);
        QCOMPARE(ranks(1), u"初聴き/誰か/2"_s);
        press(Best1000, period);
        // Only the first line is compared, because under 総合 the older album follows it.
        QCOMPARE(bestList().section(u'|', 0, 0), u"%1,初聴き,誰か,2"_s.arg(album));
    }
}

void RankingTest::controlsStandWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    // Each rectangle is left, top, width and height, in the same order as the form's own placing
    // calls.
    QTest::newRow("DBCombo1") << u"DBCombo1"_s << QRect(1440, 240, 1332, 276);
    QTest::newRow("Command4") << u"Command4"_s << QRect(3720, 240, 972, 252);
    QTest::newRow("Command7") << u"Command7"_s << QRect(4800, 240, 1212, 252);
    QTest::newRow("Command5") << u"Command5"_s << QRect(6960, 240, 732, 252);
    QTest::newRow("Label3") << u"Label3"_s << QRect(8400, 240, 612, 252);
    QTest::newRow("Label2(0)") << u"Label2(0)"_s << QRect(120, 600, 732, 252);
    QTest::newRow("Text1(0)") << u"Text1(0)"_s << QRect(960, 600, 5052, 360);
    QTest::newRow("Text5(0)") << u"Text5(0)"_s << QRect(6120, 600, 1932, 360);
    QTest::newRow("Text2(0)") << u"Text2(0)"_s << QRect(8160, 600, 852, 360);
    QTest::newRow("Label2(1)") << u"Label2(1)"_s << QRect(240, 1080, 612, 252);
    // Index 3 is the third of the evenly spaced rows: 1080 + 2 * 360 = 1800. In the same way index
    // 9 gives 1080 + 8 * 360 = 3960.
    QTest::newRow("Text1(3)") << u"Text1(3)"_s << QRect(960, 1800, 4332, 264);
    QTest::newRow("Text2(9)") << u"Text2(9)"_s << QRect(8160, 3960, 852, 264);
    QTest::newRow("DBGrid2") << u"DBGrid2"_s << QRect(0, 600, 9132, 3732);
}

void RankingTest::controlsStandWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    open();
    m_f->verifyPlace(Ranking, name, twips);
}

// The generated main creates the application object that widgets need before it runs the slots.
QTEST_MAIN(RankingTest)
#include "tst_ranking.moc"
