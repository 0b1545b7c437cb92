// The collection browser, driven through its controls against a real database.
#include "browsefixture.h"

#include "notako/testkit/datasources.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/shell/processvalues.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {
const QString Touro = u"CD_TOURO"_s;
} // namespace

// Each data row runs between init() and cleanup(), so it starts from the same six albums, a
// browser just opened and empty combos. Lists are compared as the album numbers of grid column 0,
// joined by bars, in the order shown.
class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_f = std::make_unique<BrowseFixture>();
        // Title, artist name reading, artist name, genre; albums 1 to 6.
        m_f->seedAlbums({{u"Blue"_s, u"ﾌﾞﾙｰ"_s, u"Ann"_s, u"Jazz"_s},
                         {u"Blue Train"_s, u"ﾌﾞﾙｰ"_s, u"Bob"_s, u"Jazz"_s},
                         {u"Blue"_s, u"ｱｵ"_s, u"Cid"_s, u"Rock"_s},
                         {u"Don't Stop"_s, {}, u"Ann"_s, u"Pop"_s},
                         {u"Alpha"_s, u"ｱﾙﾌｧ"_s, u"Bob"_s, u"Jazz"_s},
                         {}});
        // Comes after the seeding, because the form opens its sources while it loads and would
        // otherwise start with an empty table.
        m_f->show(Touro);
    }
    // The assignment in init() builds the new fixture before it drops the old one; without this
    // reset two of them would exist side by side.
    void cleanup() { m_f.reset(); }

    void searchMatchesWholeValues_data();
    void searchMatchesWholeValues();
    void emptyCriteriaChangeNothing();
    void showAllIgnoresTheCriteria();
    void aListThatCannotRunSaysWhy_data();
    void aListThatCannotRunSaysWhy();
    void headingSortsUseTheCombosAsTheyStand_data();
    void headingSortsUseTheCombosAsTheyStand();
    void movingInTheListChoosesTheAlbum();
    void detailViewOpensOnTheFirstAlbumAndKeepsIt();
    void modifyOpensTheAlbumEntryFormOnTheChosenAlbum();
    void registerHandsOverTheChosenAlbum_data();
    void registerHandsOverTheChosenAlbum();
    void registerDoesNothingHarmfulWithoutTheRegister();
    void closingUnloadsTheAlbumFormsInOrder_data();
    void closingUnloadsTheAlbumFormsInOrder();
    void mainMenuOpensTheBrowseForms_data();
    void mainMenuOpensTheBrowseForms();
    void formsStandWhereDesigned_data();
    void formsStandWhereDesigned();
    void tabOrderRunsTopToBottom_data();
    void tabOrderRunsTopToBottom();
    void helpButtonsAskForHelp_data();
    void helpButtonsAskForHelp();

private:
    QString listed() const { return m_f->gridColumn(Touro, u"DBGrid1"_s); }
    // More than one number here means that no album has been chosen yet, as the one-row grid then
    // still holds the whole table.
    QString chosen() const { return m_f->gridColumn(Touro, u"DBGrid2"_s); }
    // Takes the criteria as title, reading, artist name and genre, which is why the combo numbers
    // run 1, 4, 2, 3. A short list clears the remaining combos, since value() gives an empty text
    // past its end: fill({Blue}) also empties the reading, the artist and the genre.
    void fill(const QStringList &criteria) const {
        const QStringList combos = {u"DBCombo1"_s, u"DBCombo4"_s, u"DBCombo2"_s, u"DBCombo3"_s};
        for (int i = 0; i < combos.size(); ++i)
            m_f->typeCombo(Touro, combos.at(i), criteria.value(i));
    }
    std::unique_ptr<BrowseFixture> m_f;
};

void BrowserTest::searchMatchesWholeValues_data() {
    QTest::addColumn<QStringList>("criteria"); // title, reading, artist, genre
    QTest::addColumn<QString>("albums");
    // Album 2, Blue Train, must stay out, although its title begins with the text searched for.
    QTest::newRow("whole title only") << QStringList{u"Blue"_s} << u"1|3"_s;
    QTest::newRow("part of a title") << QStringList{u"Blu"_s} << QString();
    // Criteria are joined by AND: the title alone finds 1 and 3, and the genre leaves 3.
    QTest::newRow("title and genre") << QStringList{u"Blue"_s, {}, {}, u"Rock"_s} << u"3"_s;
    // The reading fits albums 1 and 2, the artist 2 and 5, so 2 is the one album that meets both.
    QTest::newRow("reading and artist") << QStringList{{}, u"ﾌﾞﾙｰ"_s, u"Bob"_s} << u"2"_s;
    QTest::newRow("apostrophe") << QStringList{u"Don't Stop"_s} << u"4"_s;
    // Pasted between quotes, this text would turn the condition into title = '' OR ''='', which is
    // true for each row. As a bound value it is merely a title that no album has.
    QTest::newRow("quote characters") << QStringList{u"' OR ''='"_s} << QString();
    QTest::newRow("blanks are a criterion") << QStringList{u" "_s, {}, {}, u"Jazz"_s} << QString();
}

void BrowserTest::searchMatchesWholeValues() {
    QFETCH(QStringList, criteria);
    QFETCH(QString, albums);
    fill(criteria);
    m_f->click(Touro, u"Command2"_s);
    QCOMPARE(listed(), albums);
    // A search without a match has still run, so it gives an empty list and no message.
    QVERIFY(m_f->answers->shown().isEmpty());
}

void BrowserTest::emptyCriteriaChangeNothing() {
    // As the form opens, and after the lists were opened.
    for (const QString &name : {u"DBCombo1"_s, u"DBCombo4"_s, u"DBCombo2"_s, u"DBCombo3"_s}) {
        auto *combo = m_f->child<QComboBox>(Touro, name);
        QCOMPARE(combo->currentText(), QString());
        // Opening and closing a list must not pick an entry, because the picked text would count
        // as a criterion in the next search.
        combo->showPopup();
        combo->hidePopup();
        QCOMPARE(combo->currentText(), QString());
    }
    m_f->click(Touro, u"Command2"_s);
    QCOMPARE(listed(), u"1|2|3|4|5|6"_s);
    fill({{}, {}, {}, u"Jazz"_s});
    m_f->click(Touro, u"Command2"_s);
    // The list now reads 1, 2, 5, so row 1, counted from 0, is album 2.
    m_f->clickCell(Touro, u"DBGrid1"_s, 1);
    QCOMPARE(chosen(), u"2"_s);
    fill({});
    // With the combos empty again, the three Jazz albums and the choice must both survive; a
    // search that fell back to the whole table would list six.
    m_f->click(Touro, u"Command2"_s);
    QCOMPARE(listed(), u"1|2|5"_s);
    QCOMPARE(chosen(), u"2"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
}

void BrowserTest::showAllIgnoresTheCriteria() {
    fill({u"Blue"_s, {}, {}, u"Rock"_s});
    m_f->click(Touro, u"Command2"_s);
    // The search before it had narrowed the list to album 3, so the six numbers below can come
    // from this button alone.
    m_f->click(Touro, u"Command8"_s);
    QCOMPARE(listed(), u"1|2|3|4|5|6"_s);
    QCOMPARE(m_f->child<QComboBox>(Touro, u"DBCombo1"_s)->currentText(), u"Blue"_s);
    QCOMPARE(m_f->child<QComboBox>(Touro, u"DBCombo3"_s)->currentText(), u"Rock"_s);
}

void BrowserTest::aListThatCannotRunSaysWhy_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("headline");
    QTest::newRow("検索開始") << u"Command2"_s << u"検索出来ませんでした。"_s;
    QTest::newRow("全データ表示") << u"Command8"_s << u"全データを表示出来ませんでした。"_s;
}

// Another program that holds the file keeps the list from running: the list
// stays as it was and the user reads why.
void BrowserTest::aListThatCannotRunSaysWhy() {
    QFETCH(QString, button);
    QFETCH(QString, headline);
    FormManager::instance().unload(Touro);
    // Deletion of the unloaded form waits for the event loop, which does not run here, so the
    // pending deletions are carried out by hand before the other program opens the file.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // its connection closes
    {
        // Opened while another program reads, the file keeps its rollback
        // journal; that program's write lock then keeps every read out.
        const ShortLockWaits waits;
        // Declared after the short timeout, it goes first at the end of the block: the other
        // program's lock is gone before the normal timeout returns.
        OtherProgram other(m_f->dir->databasePath());
        // In SQLite a plain BEGIN takes no lock yet; the SELECT takes the shared one, and the open
        // transaction keeps it.
        QVERIFY(other.run(u"BEGIN; SELECT count(*) FROM sqlite_master;"_s));
        m_f->show(Touro);
        fill({{}, {}, {}, u"Jazz"_s});
        // Two readers can share the file, so this search succeeds and gives the list that the
        // blocked one must leave standing.
        m_f->click(Touro, u"Command2"_s);
        QCOMPARE(listed(), u"1|2|5"_s);
        // The read transaction has to end first, as SQLite does not start a transaction inside
        // another.
        QVERIFY(other.run(u"COMMIT; BEGIN EXCLUSIVE;"_s));
        fill({u"Blue"_s});
        m_f->click(Touro, button);
    }
    // The blocked search for Blue would have given 1 and 3, and the full list all six, so the old
    // numbers show that neither took effect nor emptied the grid.
    QCOMPARE(listed(), u"1|2|5"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    const MessageBox::Shown box = m_f->answers->shown().at(0);
    QCOMPARE(box.style, int(MessageBox::ExclamationOk));
    // The headline names the action that failed and differs by button; the reason follows on the
    // next line and is the same for both.
    QVERIFY2(box.text.startsWith(headline + u"\r\n"_s), qPrintable(box.text));
    QVERIFY2(box.text.contains(u"他のプログラムがデータベースを使用中です。"_s),
             qPrintable(box.text));
}

void BrowserTest::headingSortsUseTheCombosAsTheyStand_data() {
    QTest::addColumn<QStringList>("searched"); // criteria of a search run first
    QTest::addColumn<QString>("before");       // "show all" pressed before the sort
    QTest::addColumn<QStringList>("atClick");  // the combos when the heading is clicked
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("albums");
    // SQLite puts NULL first, hence album 6; then come Alpha (5), Blue (1 and 3), Blue Train (2)
    // and Don't Stop (4).
    QTest::newRow("whole table by title")
        << QStringList() << QString() << QStringList() << 1 << u"6|5|1|3|2|4"_s;
    // Empty values come first; then the text order of the half-width readings.
    QTest::newRow("whole table by reading")
        << QStringList() << QString() << QStringList() << 2 << u"4|6|3|5|1|2"_s;
    // The search had left 1 and 3 in the list, but the combos are empty at the click, so the sort
    // goes back to the whole table.
    QTest::newRow("whole table by number, after a search")
        << QStringList{u"Blue"_s} << QString() << QStringList() << 0 << u"1|2|3|4|5|6"_s;
    // Jazz is typed but never searched for; the heading click applies it by itself and sorts Alpha
    // (5), Blue (1), Blue Train (2).
    QTest::newRow("criteria by title")
        << QStringList() << QString() << QStringList{{}, {}, {}, u"Jazz"_s} << 1 << u"5|1|2"_s;
    // Column 3 is the artist name: Ann has album 1, Bob has 2 and 5. The full list shown just
    // before does not matter.
    QTest::newRow("criteria after show all")
        << QStringList() << u"show all"_s << QStringList{{}, {}, {}, u"Jazz"_s} << 3 << u"1|2|5"_s;
    // The list holds the Jazz albums 1, 2 and 5 when the combos change to artist Ann, so the sort
    // brings in album 4 and drops 2 and 5.
    QTest::newRow("combos changed since the search")
        << QStringList{{}, {}, {}, u"Jazz"_s} << QString() << QStringList{{}, {}, u"Ann"_s} << 1
        << u"1|4"_s;
}

void BrowserTest::headingSortsUseTheCombosAsTheyStand() {
    QFETCH(QStringList, searched);
    QFETCH(QString, before);
    QFETCH(QStringList, atClick);
    QFETCH(int, column);
    QFETCH(QString, albums);
    if (!searched.isEmpty()) {
        fill(searched);
        m_f->click(Touro, u"Command2"_s);
    }
    // The combos are filled before the full list is asked for, so that button meets criteria it
    // has to ignore and the heading click meets them again.
    fill(atClick);
    if (!before.isEmpty())
        m_f->click(Touro, u"Command8"_s);
    m_f->clickHeading(Touro, u"DBGrid1"_s, column);
    QCOMPARE(listed(), albums);
    // The same heading again gives the same order.
    m_f->clickHeading(Touro, u"DBGrid1"_s, column);
    QCOMPARE(listed(), albums);
}

void BrowserTest::movingInTheListChoosesTheAlbum() {
    // Until the first move the one-row grid holds the whole table.
    QCOMPARE(chosen(), u"1|2|3|4|5|6"_s);
    m_f->clickCell(Touro, u"DBGrid1"_s, 2);
    QCOMPARE(chosen(), u"3"_s);
    QCOMPARE(m_f->gridColumn(Touro, u"DBGrid2"_s, 3), u"Cid"_s);
    // Choosing must work from the keyboard too: one row down from album 3 is album 4.
    QTest::keyClick(m_f->grid(Touro, u"DBGrid1"_s), Qt::Key_Down);
    QCOMPARE(chosen(), u"4"_s);
    // A search that finds nothing keeps the chosen album.
    fill({u"nothing"_s});
    m_f->click(Touro, u"Command2"_s);
    // The empty list offers no album to move to, so the choice made before the search has to come
    // from the one-row grid's own source.
    QCOMPARE(listed(), QString());
    QCOMPARE(chosen(), u"4"_s);
}

void BrowserTest::detailViewOpensOnTheFirstAlbumAndKeepsIt() {
    // No cell has been moved to yet, so the button takes the first row of the whole table, album
    // 1.
    m_f->click(Touro, u"Command4"_s);
    QCOMPARE(m_f->child<QLineEdit>(u"CD_PRINT"_s, u"Text1(0)"_s)->text(), u"1"_s);
    m_f->activate(Touro);
    m_f->clickCell(Touro, u"DBGrid1"_s, 2);
    m_f->click(Touro, u"Command4"_s);
    // The second press changes the album handed over but not the view that is already open. Albums
    // 1 and 3 are both titled Blue, so the title check fits either, and the number field decides:
    // it still reads 1.
    QCOMPARE(ProcessValues::SelectedAlbumId.toNumber(), 3);
    QCOMPARE(m_f->child<QLineEdit>(u"CD_PRINT"_s, u"Text1(1)"_s)->text(), u"Blue"_s);
    QCOMPARE(m_f->child<QLineEdit>(u"CD_PRINT"_s, u"Text1(0)"_s)->text(), u"1"_s);
    // Opened afresh, it shows the album chosen now.
    m_f->click(u"CD_PRINT"_s, u"Command3"_s);
    m_f->activate(Touro);
    m_f->click(Touro, u"Command4"_s);
    QCOMPARE(m_f->child<QLineEdit>(u"CD_PRINT"_s, u"Text1(0)"_s)->text(), u"3"_s);
}

void BrowserTest::modifyOpensTheAlbumEntryFormOnTheChosenAlbum() {
    // Rows count from 0, so row 3 is album 4 in the unsorted list.
    m_f->clickCell(Touro, u"DBGrid1"_s, 3);
    m_f->click(Touro, u"Command5"_s);
    QVERIFY(FormManager::instance().isLoaded(u"CD_WRITE"_s));
    QCOMPARE(m_f->child<QLabel>(u"CD_WRITE"_s, u"Label1"_s)->text(), u"4"_s);
    m_f->click(u"CD_WRITE"_s, u"SSCommand3"_s);
    QCOMPARE(m_f->child<QLabel>(u"CD_WRITE"_s, u"Label1"_s)->text(), u"4"_s);
    // Neither opening the form nor the button pressed in it may add or remove an album.
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"6"_s);
}

void BrowserTest::registerHandsOverTheChosenAlbum_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("handedOver");
    QTest::newRow("title and artist") << 3 << u"4|Don't Stop|Ann"_s;
    // Album 6 is NULL in both columns, which must arrive as two empty texts behind its number.
    QTest::newRow("empty title and artist") << 5 << u"6||"_s;
}

void BrowserTest::registerHandsOverTheChosenAlbum() {
    QFETCH(int, row);
    QFETCH(QString, handedOver);
    // Without this registration show() would find no form under the name, as the next test relies
    // on.
    FormManager::instance().registerForm(u"CD_CICYO"_s, [] { return new HandOverNote; });
    // The member is static and outlives the form, so text from the row before would otherwise
    // still be there.
    HandOverNote::received.clear();
    // Old texts are planted first, so that the row with the empty album proves they are
    // overwritten and not merely skipped.
    ProcessValues::SelectedAlbumTitle = u"earlier"_s;
    ProcessValues::SelectedArtistName = u"earlier"_s;
    m_f->clickCell(Touro, u"DBGrid1"_s, row);
    m_f->click(Touro, u"Command1"_s);
    QVERIFY(FormManager::instance().isLoaded(u"CD_CICYO"_s));
    QCOMPARE(HandOverNote::received, handedOver);
}

void BrowserTest::registerDoesNothingHarmfulWithoutTheRegister() {
    m_f->clickCell(Touro, u"DBGrid1"_s, 1);
    m_f->click(Touro, u"Command1"_s);
    // The values are filled in although no form takes them; what must not happen is a loaded form
    // or a message.
    QCOMPARE(ProcessValues::SelectedAlbumId.toNumber(), 2);
    QCOMPARE(ProcessValues::SelectedAlbumTitle, u"Blue Train"_s);
    QCOMPARE(FormManager::instance().loadedNames(), QStringList{Touro});
    QVERIFY(m_f->answers->shown().isEmpty());
}

void BrowserTest::closingUnloadsTheAlbumFormsInOrder_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("終了") << false;
    QTest::newRow("close box") << true;
}

void BrowserTest::closingUnloadsTheAlbumFormsInOrder() {
    QFETCH(bool, closeBox);
    FormManager::instance().registerForm(u"CD_CICYO"_s, [] { return new HandOverNote; });
    // The main menu and the song search are open too, to show that closing the browser leaves
    // forms alone that do not depend on its album.
    m_f->show(u"CD_MAIN"_s);
    m_f->show(u"CD_SAKYO"_s);
    m_f->activate(Touro);
    m_f->clickCell(Touro, u"DBGrid1"_s, 2);
    for (const QString &button : {u"Command4"_s, u"Command5"_s, u"Command1"_s}) {
        // The form opened by the previous button lies in front, so the browser is brought forward
        // again before each click.
        m_f->activate(Touro);
        m_f->click(Touro, button);
    }
    m_f->click(u"CD_WRITE"_s, u"Command1"_s);
    m_f->activate(u"CD_PRINT"_s);
    m_f->click(u"CD_PRINT"_s, u"Command1"_s);
    m_f->activate(u"CD_PRINT"_s);
    m_f->click(u"CD_PRINT"_s, u"Command2"_s);
    // Main menu, song search, browser, the three forms its buttons open, one form opened from the
    // entry form and two from the detail view make nine.
    QCOMPARE(FormManager::instance().loadedNames().size(), 9);

    // It watches the forms loaded when it is made, so it has to come after the last one has
    // opened.
    UnloadRecorder recorder;
    if (closeBox)
        FormManager::instance().form(Touro)->close();
    else
        m_f->click(Touro, u"Command3"_s);
    // Every album form closes while the chosen album is still handed over.
    QCOMPARE(recorder.order.mid(0, 6),
             (QStringList{u"CD_KYOKU:3"_s, u"CD_WRITE:3"_s, u"CD_PRDAY:3"_s, u"CD_PRKYO:3"_s,
                          u"CD_PRINT:3"_s, u"CD_CICYO:3"_s}));
    // The six album forms and the browser itself; a seventh album form, or the menu or song search
    // being hidden, would raise the count.
    QCOMPARE(recorder.order.size(), 7);
    // The browser goes last, after the forms that use its album. The number recorded with it is
    // left open here.
    QVERIFY(recorder.order.last().startsWith(Touro));
    QCOMPARE(ProcessValues::SelectedAlbumId.toNumber(), 0);
    // Zero is a value that has been set, which differs from having none at all, so both are
    // checked.
    QVERIFY(ProcessValues::SelectedAlbumId.hasValue());
    QStringList left = FormManager::instance().loadedNames();
    // The order of the loaded names is not what is tested here, so they are sorted before the
    // comparison.
    left.sort();
    QCOMPARE(left, (QStringList{u"CD_MAIN"_s, u"CD_SAKYO"_s}));
}

void BrowserTest::mainMenuOpensTheBrowseForms_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("form");
    QTest::newRow("browser") << u"Command2"_s << Touro;
    QTest::newRow("song search") << u"Command4"_s << u"CD_SAKYO"_s;
}

void BrowserTest::mainMenuOpensTheBrowseForms() {
    QFETCH(QString, button);
    QFETCH(QString, form);
    // init() has already opened the browser; unless it is unloaded, the check below would pass
    // without the menu doing anything.
    FormManager::instance().unload(Touro);
    m_f->show(u"CD_MAIN"_s);
    m_f->click(u"CD_MAIN"_s, button);
    QVERIFY(FormManager::instance().isLoaded(form));
    QVERIFY(FormManager::instance().form(form)->isVisible());
}

void BrowserTest::formsStandWhereDesigned_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("twips");
    const QString browser = u"音楽コレクション表示／音楽コレクション修正 ／視聴日登録"_s;
    // Each rectangle is left, top, width and height in twips. A null caption stands for the
    // browser's long title, which is filled in below.
    const struct {
        const char16_t *form;
        const char16_t *caption;
        const char16_t *control;
        QRect twips;
    } designed[] = {
        {u"CD_TOURO", nullptr, u"DBCombo1", {1440, 120, 3852, 276}},
        {u"CD_TOURO", nullptr, u"DBCombo3", {1440, 1200, 2052, 276}},
        {u"CD_TOURO", nullptr, u"DBGrid1", {120, 1560, 6252, 2652}},
        {u"CD_TOURO", nullptr, u"Label1", {120, 4440, 1692, 252}},
        {u"CD_TOURO", nullptr, u"DBGrid2", {120, 4800, 6252, 612}},
        {u"CD_TOURO", nullptr, u"Command1", {3960, 5520, 1212, 372}},
        {u"CD_PRINT", u"音楽コレクション表示", u"Text1(0)", {1440, 120, 1092, 264}},
        {u"CD_PRINT", u"音楽コレクション表示", u"Label11", {120, 3360, 972, 252}},
        {u"CD_PRINT", u"音楽コレクション表示", u"Text1(10)", {1440, 3720, 1092, 264}},
        {u"CD_PRINT", u"音楽コレクション表示", u"Text1(11)", {840, 4080, 4932, 852}},
        {u"CD_PRINT", u"音楽コレクション表示", u"Command5", {3240, 5400, 1212, 252}},
        {u"CD_PRKYO", u"収録曲表示", u"DBGrid1", {120, 120, 5532, 4212}},
        {u"CD_PRKYO", u"収録曲表示", u"Command1", {4560, 4440, 1092, 252}},
        {u"CD_PRDAY", u"視聴日表示", u"DBGrid1", {120, 120, 4932, 2892}},
        {u"CD_PRDAY", u"視聴日表示", u"Command2", {2760, 3120, 1092, 252}},
        {u"CD_SAKYO", u"曲名検索", u"DBCombo1", {960, 240, 3852, 276}},
        {u"CD_SAKYO", u"曲名検索", u"DBGrid1", {120, 720, 6252, 3252}},
        {u"CD_SAKYO", u"曲名検索", u"Label1", {2400, 4200, 1692, 252}},
        {u"CD_SAKYO", u"曲名検索", u"Command4", {1800, 5280, 1812, 372}},
    };
    for (const auto &d : designed) {
        const QString form = QString::fromUtf16(d.form);
        const QString control = QString::fromUtf16(d.control);
        QTest::addRow("%s %s", qPrintable(form), qPrintable(control))
            << form << (d.caption ? QString::fromUtf16(d.caption) : browser) << control << d.twips;
    }
}

void BrowserTest::formsStandWhereDesigned() {
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QString, control);
    QFETCH(QRect, twips);
    QWidget *shown = m_f->show(form);
    QCOMPARE(shown->windowTitle(), caption);
    auto *widget = shown->findChild<QWidget *>(control);
    QVERIFY(widget);
    // At 15 twips to the pixel, each of the four numbers is rounded by itself: 1440, 120, 3852,
    // 276 gives 96, 8, 257, 18. Rounding the right edge instead could differ by a pixel.
    const QRect px(qRound(twips.x() / 15.0), qRound(twips.y() / 15.0), qRound(twips.width() / 15.0),
                   qRound(twips.height() / 15.0));
    QCOMPARE(widget->geometry(), px);
}

void BrowserTest::tabOrderRunsTopToBottom_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("order");
    QTest::newRow("browser") << Touro
                             << u"DBCombo1 DBCombo4 DBCombo2 DBCombo3 DBGrid1 Command8 Command2 "
                                "Command6 DBGrid2 Command4 Command5 Command1 Command3"_s;
    QTest::newRow("song search")
        << u"CD_SAKYO"_s << u"DBCombo1 DBGrid1 Command2 DBGrid2 Command4 Command1 Command3"_s;
}

// Starts at the first expected control and follows Qt's focus chain for as many stops as there are
// names. The focus may lie in an unnamed inner widget, such as a combo's line edit; the name of
// its parent then counts.
void BrowserTest::tabOrderRunsTopToBottom() {
    QFETCH(QString, form);
    QFETCH(QString, order);
    QWidget *shown = m_f->show(form);
    const QStringList names = order.split(u' ');
    // The first control has the focus when the form opens.
    QTRY_COMPARE(QApplication::focusWidget()->objectName().isEmpty()
                     ? QApplication::focusWidget()->parentWidget()->objectName()
                     : QApplication::focusWidget()->objectName(),
                 names.first());
    QStringList found;
    QWidget *w = shown->findChild<QWidget *>(names.first());
    for (int i = 0; i < names.size(); ++i, w = w->nextInFocusChain()) {
        // Passes over labels, hidden widgets and the inner parts of combos and grids, whose parent
        // is not the form. The chain is a ring, so a missing control shows up as a wrong or
        // repeated name, not as an end of the walk.
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->parentWidget() != shown)
            w = w->nextInFocusChain();
        found << w->objectName();
    }
    QCOMPARE(found.join(u' '), order);
}

void BrowserTest::helpButtonsAskForHelp_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("button");
    QTest::newRow("browser") << Touro << u"Command6"_s;
    QTest::newRow("detail view") << u"CD_PRINT"_s << u"Command4"_s;
    QTest::newRow("track list") << u"CD_PRKYO"_s << u"Command2"_s;
    QTest::newRow("listening dates") << u"CD_PRDAY"_s << u"Command2"_s;
    QTest::newRow("song search") << u"CD_SAKYO"_s << u"Command1"_s;
}

void BrowserTest::helpButtonsAskForHelp() {
    QFETCH(QString, form);
    QFETCH(QString, button);
    m_f->show(form);
    // The click merely sends the key press, and the answer may come after further events, so the
    // count below is polled instead of read once.
    m_f->click(form, button);
    // The test directory holds no help file: the F1 that the button sent says so.
    QTRY_COMPARE(m_f->answers->shown().size(), 1);
    QVERIFY(m_f->answers->shown().first().text.contains(u"NOTAKO.HLP"_s));
}

QTEST_MAIN(BrowserTest)
#include "tst_browser.moc"
