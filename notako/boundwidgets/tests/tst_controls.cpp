// The bound grid, the navigation bar and the lookup combo over real data sources.
#include "notako/boundwidgets/boundcontrols.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/boundwidgets/navigationbar.h"
#include "notako/core/datasource.h"
#include "notako/testkit/datasources.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using Db::DataSource;

namespace {

// Gives only the rows the model has read so far, because count() fetches nothing. Tests with long
// lists loop on canFetchMore() first.
QStringList listOf(const QComboBox &combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// The condition holds for every album, so the lookup covers the whole column, the missing genre
// included. It names no order of its own.
const QString GenreLookup =
    u"SELECT DISTINCT 音楽コレクション.ジャンル FROM 音楽コレクション WHERE 0 <= アルバムID "_s;

} // namespace

// Each test works on five albums with the IDs 1 to 5 and the genres Jazz, Rock, Jazz, none and
// Jazz. Rows of a source count from 0, so album 5 is row 4, and the first album a test adds gets
// ID 6.
class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around every test function and every data row, so no test
    // sees what another one wrote.
    void init() {
        m_dir = std::make_unique<TestAppDir>();
        m_dir->exec(u"INSERT INTO 音楽コレクション (タイトル, ジャンル) VALUES ('A', 'Jazz'), "
                    "('B', 'Rock'), ('C', 'Jazz'), ('D', NULL), ('E', 'Jazz')"_s);
    }
    // The sources and widgets are locals of the test functions, so they are gone before the
    // directory object is destroyed here.
    void cleanup() { m_dir.reset(); }

    void lookupListsTheWholeTableUntilTheFirstDropDown();
    void lookupKeepsTheText_data();
    void lookupKeepsTheText();
    void lookupSeesValuesStoredSinceTheLastDropDown();
    void lookupRunsNoQueryOnOtherClicks();
    void boundComboEditsItsField();
    void longDistinctListsComeInPages();
    void aRefreshedListPutsNoValueIntoTheEditArea();
    void typingSurvivesChangesToTheList();
    void distinctListsHoldTheSameWithOrWithoutAnIndex_data();
    void distinctListsHoldTheSameWithOrWithoutAnIndex();

    void gridModelsAreConsistent();
    void rowsReadAfterAnAppendStandBeforeIt();
    void gridAndSourceShareTheCurrentRow();
    void aGridWithoutTheFocusShowsTheCurrentRow_data();
    void aGridWithoutTheFocusShowsTheCurrentRow();
    void gridEditIsStoredWhenTheRowIsLeft();
    void anOpenCellKeepsItsTypingWhenValuesChange();
    void newRowLineStartsARowWithTheBoundControls();
    void longDatesAreShownAndRead();
    void navigationBarStaysAtTheEnds();
    void ctrlEndGoesToTheLastRow_data();
    void ctrlEndGoesToTheLastRow();

private:
    std::unique_ptr<TestAppDir> m_dir;
};

void ControlsTest::lookupListsTheWholeTableUntilTheFirstDropDown() {
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.setRowSource(rows.get(), u"ジャンル"_s, GenreLookup);
    QCOMPARE(listOf(combo), (QStringList{u"Jazz"_s, u"Rock"_s, u"Jazz"_s, QString(), u"Jazz"_s}));
    // QComboBox on its own makes the first item current when it is given a filled list, which
    // would put Jazz into the edit area.
    QCOMPARE(combo.currentText(), QString());
    combo.showPopup();
    QStringList distinct = listOf(combo);
    // Sorting makes the check independent of the list's order; the empty string comes first.
    distinct.sort();
    QCOMPARE(distinct, (QStringList{QString(), u"Jazz"_s, u"Rock"_s}));
    combo.hidePopup();
}

void ControlsTest::lookupKeepsTheText_data() {
    QTest::addColumn<QString>("typed");
    // No album has the genre Blues, so text that survives the reload cannot have been taken from
    // the list.
    QTest::newRow("a value not in the list") << u"Blues"_s;
    QTest::newRow("empty") << QString();
}

void ControlsTest::lookupKeepsTheText() {
    QFETCH(QString, typed);
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.setRowSource(rows.get(), u"ジャンル"_s, GenreLookup);
    QTest::keyClicks(combo.lineEdit(), typed);
    combo.showPopup();
    QCOMPARE(combo.currentText(), typed);
    // The first refresh opened the source, and the second was run by the drop-down.
    QCOMPARE(rows->refreshCount(), 2);
    combo.hidePopup();
}

void ControlsTest::lookupSeesValuesStoredSinceTheLastDropDown() {
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.setRowSource(rows.get(), u"ジャンル"_s, GenreLookup);
    combo.showPopup();
    combo.hidePopup();
    auto albums = openSource(*m_dir, u"音楽コレクション"_s);
    // This overwrites the genre of album 1 through a second source, between two presses of the
    // drop-down button. The combo's own source is not told to refresh by the test; the next
    // showPopup() has to do it.
    QVERIFY(albums->setField(u"ジャンル"_s, u"演歌"_s));
    QVERIFY(albums->update());
    combo.showPopup();
    QVERIFY(listOf(combo).contains(u"演歌"_s));
    combo.hidePopup();
}

void ControlsTest::lookupRunsNoQueryOnOtherClicks() {
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.resize(200, 24);
    combo.setRowSource(rows.get(), u"ジャンル"_s, GenreLookup);
    // The combo must be on screen, since the test sends real mouse clicks to its edit area, its
    // arrow and an item of its popup.
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
    // Still only the refresh from opening the source; the click in the edit area added none.
    QCOMPARE(rows->refreshCount(), 1);
    // The arrow is at the right end of an editable combo.
    QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(combo.width() - 5, combo.height() / 2));
    QTRY_VERIFY(combo.view()->isVisible());
    QCOMPARE(rows->refreshCount(), 2);
    // The row is looked up by text, because the order of the distinct values is not what this test
    // is about. A result of -1 would mean that Rock is missing.
    const int rock = combo.findText(u"Rock"_s);
    QVERIFY(rock >= 0);
    QTest::qWait(QApplication::doubleClickInterval() + 50); // the popup ignores a quick release
    const QRect item = combo.view()->visualRect(combo.model()->index(rock, 0));
    QTest::mouseClick(combo.view()->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!combo.view()->isVisible());
    // Picking an item closes the popup and changes the text, but the count stays at 2: only the
    // press on the arrow ran the lookup.
    QCOMPARE(rows->refreshCount(), 2);
    QCOMPARE(combo.currentText(), u"Rock"_s);
}

void ControlsTest::boundComboEditsItsField() {
    auto albums = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE アルバムID >=0 "_s);
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.setRowSource(rows.get(), u"ジャンル"_s, GenreLookup);
    // From here on the combo shows the genre of the current album: Jazz for album 1, then Rock
    // after the move to album 2.
    Db::bindComboText(*albums, &combo, u"ジャンル"_s);
    QCOMPARE(combo.currentText(), u"Jazz"_s);
    QVERIFY(albums->moveNext());
    QCOMPARE(combo.currentText(), u"Rock"_s);
    combo.showPopup();
    // The drop-down replaces the whole list under a bound combo, and the field's value has to stay
    // in the edit area.
    QCOMPARE(combo.currentText(), u"Rock"_s);
    combo.hidePopup();
    // With the old text selected, typing replaces it; otherwise the field would get Folk joined to
    // Rock.
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), u"Folk"_s);
    // Nothing calls update(): leaving album 2 is what stores the typed genre.
    QVERIFY(albums->moveNext());
    QCOMPARE(m_dir->scalar(u"SELECT ジャンル FROM 音楽コレクション WHERE アルバムID = 2"_s),
             u"Folk"_s);
}

void ControlsTest::gridModelsAreConsistent() {
    m_dir->exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                "INSERT INTO 音楽コレクション (タイトル) SELECT 'T' || i FROM n"_s);
    auto source = openSource(*m_dir, u"音楽コレクション"_s);
    Db::BoundGrid grid(u"DBGrid1"_s);
    grid.bind(source.get(), {}, {false, true, true});
    // The tester listens to the model's signals and fails the test as soon as one of them does not
    // fit the model's rows. The moves and edits further down therefore need no checks of the model
    // after each step.
    QAbstractItemModelTester tester(grid.sourceModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    while (grid.sourceModel()->canFetchMore({}))
        grid.sourceModel()->fetchMore({});
    // The 5 albums of init(), the 600 added here and the new-row line that this binding shows.
    QCOMPARE(grid.sourceModel()->rowCount(), 606);
    // Adding, changing, deleting and reloading rows all happen while the tester is attached, after
    // every page has been read.
    QVERIFY(source->addNew());
    QVERIFY(source->setField(u"タイトル"_s, u"new"_s));
    QVERIFY(source->update());
    QVERIFY(source->moveFirst());
    QVERIFY(source->remove());
    QVERIFY(source->refresh());
}

// A table's own append is its last row at once; the rows read later come
// between, and the grid shows each where the source has it.
void ControlsTest::rowsReadAfterAnAppendStandBeforeIt() {
    m_dir->exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                "INSERT INTO 音楽コレクション (タイトル) SELECT 'T' || i FROM n"_s);
    auto source = openSource(*m_dir, u"音楽コレクション"_s);
    Db::BoundGrid grid(u"DBGrid1"_s);
    grid.bind(source.get(), {{u"アルバムID"_s, u"アルバムID"_s, 80}}, {});
    QAbstractItemModelTester tester(grid.sourceModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The append comes before the remaining pages are read, which is the case this test needs. The
    // loop below then brings in the rows that belong in front of it.
    QVERIFY(source->appendBlankRow());
    QCOMPARE(grid.currentCell().row(), source->currentRow());
    // The IDs 1 to 605 are taken, so the appended album gets 606 even though not all rows before
    // it have been read.
    QCOMPARE(grid.currentCell().data().toString(), u"606"_s);
    while (grid.sourceModel()->canFetchMore({}))
        grid.sourceModel()->fetchMore({});
    QCOMPARE(grid.sourceModel()->rowCount(), 606);
    // Reading on puts rows in front of the append, so it ends at row 605, the last of 606. The
    // grid's cell and the source's current row must both follow it there.
    QCOMPARE(grid.currentCell().row(), 605);
    QCOMPARE(source->currentRow(), 605);
    // Rows 255 and 256 lie on either side of the 256-row page boundary, 604 is the last album read
    // and 605 is the append. Each ID must be the row number plus one, so a page that was skipped,
    // repeated or shifted would show up.
    for (int row : {0, 255, 256, 604, 605})
        QCOMPARE(grid.sourceModel()->index(row, 0).data().toString(), QString::number(row + 1));
}

void ControlsTest::gridAndSourceShareTheCurrentRow() {
    auto source = openSource(*m_dir, u"音楽コレクション"_s);
    Db::BoundGrid grid(u"DBGrid1"_s);
    grid.bind(source.get(), {{u"タイトル"_s, u"タイトル"_s, 80}}, {});
    QSignalSpy moved(&grid, &Db::BoundGrid::currentCellMoved);
    QVERIFY(source->moveLast());
    QCOMPARE(grid.currentCell().row(), 4);
    QCOMPARE(moved.count(), 0); // the grid followed; the user did not move
    // This stands for a move by the user: it takes the source along to row 1 and is signalled
    // once, unlike the move that came from the source.
    grid.setCurrentIndex(grid.model()->index(1, 0));
    QCOMPARE(source->currentRow(), 1);
    QCOMPARE(moved.count(), 1);
    // The vertical header marks the row on which the source stands.
    QCOMPARE(grid.model()->headerData(1, Qt::Vertical).toString(), u"▶"_s);
}

void ControlsTest::aGridWithoutTheFocusShowsTheCurrentRow_data() {
    QTest::addColumn<bool>("append");
    QTest::newRow("last row") << false;
    QTest::newRow("appended row") << true;
}

// A button moves the source while the focus is elsewhere in the window (the
// register's 視聴日登録 under its grid of one line): the grid scrolls to the row.
void ControlsTest::aGridWithoutTheFocusShowsTheCurrentRow() {
    QFETCH(bool, append);
    auto source = openSource(*m_dir, u"音楽コレクション"_s);
    QWidget window;
    Db::BoundGrid grid(u"DBGrid1"_s, &window);
    grid.bind(source.get(), {{u"タイトル"_s, u"タイトル"_s, 80}}, {});
    // The height leaves room for the header and 24 pixels of rows, so the last row can come into
    // view only if the grid scrolls.
    grid.setGeometry(0, 0, 200, grid.horizontalHeader()->sizeHint().height() + 24);
    QLineEdit memo(&window);
    memo.setGeometry(0, 100, 200, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The focus has to be outside the grid before the source moves, or the case in question would
    // not be tested.
    memo.setFocus();
    QVERIFY(append ? source->appendBlankRow() : source->moveLast());
    const QModelIndex cell = grid.currentCell();
    // Five albums end at row 4, and the blank row appended after them is row 5.
    QCOMPARE(cell.row(), append ? 5 : 4);
    // Some overlap is enough, as the grid may show a row only in part at this height.
    QVERIFY(grid.viewport()->rect().intersects(grid.visualRect(cell)));
}

void ControlsTest::gridEditIsStoredWhenTheRowIsLeft() {
    // The statement does not select アルバムID, yet the edit has to be stored in album 1 and in no
    // other row.
    auto source = openSource(*m_dir, u"SELECT タイトル FROM 音楽コレクション"_s);
    Db::BoundGrid grid(u"DBGrid1"_s);
    grid.bind(source.get(), {{u"タイトル"_s, u"タイトル"_s, 80}}, {false, false, true});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentIndex(grid.model()->index(0, 0));
    QTest::keyClicks(grid.viewport(), u"Z"_s);
    // The typed key opened a cell editor that now has the focus, so Down is sent there. It closes
    // the editor and moves to the next row, and leaving the row stores the title.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(m_dir->scalar(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s),
             u"Z"_s);
    QCOMPARE(source->currentRow(), 1);
}

// Another source writes while a cell editor is open: what the user is typing
// stays in the editor and is stored when the cell is left.
void ControlsTest::anOpenCellKeepsItsTypingWhenValuesChange() {
    auto source = openSource(*m_dir, u"SELECT タイトル FROM 音楽コレクション"_s);
    auto other = openSource(*m_dir, u"音楽コレクション"_s);
    Db::BoundGrid grid(u"DBGrid1"_s);
    grid.bind(source.get(), {{u"タイトル"_s, u"タイトル"_s, 80}}, {false, false, true});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentIndex(grid.model()->index(0, 0));
    // The first key goes to the grid and opens an editor that already holds it. The rest must go
    // to the editor, which has the focus by then, so that the two parts make up "typing".
    QTest::keyClicks(grid.viewport(), u"t"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"yping"_s);
    QVERIFY(other->moveLast());
    // The other source changes a different album, the last one, in a column this grid does not
    // show.
    QVERIFY(other->setField(u"ジャンル"_s, u"changed elsewhere"_s));
    QVERIFY(other->update());
    QCoreApplication::processEvents(); // the change notice reaches the grid
    // The cast fails if the change notice closed the editor, because the focus would no longer be
    // on a line edit.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), u"typing"_s);
    // Down leaves the cell and the row together, so the text is committed to the source and
    // stored.
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(m_dir->scalar(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s),
             u"typing"_s);
}

void ControlsTest::newRowLineStartsARowWithTheBoundControls() {
    auto source =
        openSource(*m_dir, u"SELECT 収録曲.アルバムID,収録曲.曲順,収録曲.収録曲,収録曲.コメント "
                           "FROM 収録曲 WHERE アルバムID = 3"_s);
    QWidget form;
    QLineEdit albumNumber(&form);
    Db::bindLineEdit(*source, &albumNumber, u"アルバムID"_s);
    Db::BoundGrid grid(u"DBGrid1"_s, &form);
    grid.bind(source.get(), {{u"曲順"_s, u"曲順"_s, 40}, {u"収録曲"_s, u"収録曲"_s, 120}},
              {false, true, true});
    // What a form does on the grid's key and mouse events: put the album in.
    connect(&grid, &Db::BoundGrid::keyPressed, &form, [&] {
        albumNumber.setText(u"3"_s);
        Db::bindingOf(&albumNumber)->markChanged();
    });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Album 3 has no tracks, so the result is empty and the grid holds just the new-row line,
    // marked with an asterisk.
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.model()->headerData(0, Qt::Vertical).toString(), u"*"_s);
    grid.setFocus();
    // Column 1 is 収録曲; row 0 is still the new-row line at this point.
    grid.setCurrentIndex(grid.model()->index(0, 1));
    // The first key starts the new row and opens the editor, and keyPressed lets the form put in
    // the album number. The remaining letters then go to the editor.
    QTest::keyClick(&grid, 'B');
    QTest::keyClicks(QApplication::focusWidget(), u"lue"_s);
    QCOMPARE(grid.model()->rowCount(), 2); // the row being added, and a new new-row line
    // Tab closes the editor and hands its text over before the pending edits are written.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(source->writePendingEdits());
    // The grid has no column for アルバムID, so the 3 comes from the bound line edit and Blue from the
    // grid; both went into one stored row.
    QCOMPARE(m_dir->column(u"SELECT アルバムID || ':' || 収録曲 FROM 収録曲"_s), u"3:Blue"_s);
    // Storing adds no further line: there is the stored track and the new-row line below it.
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.model()->index(0, 1).data().toString(), u"Blue"_s);
}

void ControlsTest::longDatesAreShownAndRead() {
    m_dir->exec(u"INSERT INTO 視聴日 (日付, アルバムID) VALUES ('1997-05-03', 1)"_s);
    auto source = openSource(*m_dir, u"SELECT * FROM 視聴日 WHERE アルバムID =  1 ORDER BY 日付"_s);
    Db::BoundGrid grid(u"DBGrid1"_s);
    grid.bind(source.get(),
              {{u"日付"_s, u"日付"_s, 160, Qt::AlignCenter, Db::GridColumn::Format::LongDate}},
              {false, false, true});
    QAbstractItemModel *model = grid.model();
    // The column stores the date as 1997-05-03 and the grid shows it in the long form, without
    // leading zeros.
    QCOMPARE(model->index(0, 0).data().toString(), u"1997年5月3日"_s);
    QSignalSpy rejected(grid.sourceModel(), &Db::DataSourceModel::inputRejected);
    // A date in kanji numerals is not understood. setData() returns false and inputRejected is
    // emitted once, so the refusal can be shown to the user.
    QVERIFY(!model->setData(model->index(0, 0), u"五月三日"_s));
    QCOMPARE(rejected.count(), 1);
    // The form that the grid displays is also accepted as input, and it is stored as 2001-12-24.
    QVERIFY(model->setData(model->index(0, 0), u"2001年12月24日"_s));
    QVERIFY(source->writePendingEdits());
    QCOMPARE(m_dir->scalar(u"SELECT 日付 FROM 視聴日"_s), u"2001-12-24"_s);
    // A short form with slashes is read as well; month and day are padded when stored, so 2002/1/2
    // becomes 2002-01-02.
    QVERIFY(model->setData(model->index(0, 0), u"2002/1/2"_s));
    QVERIFY(source->writePendingEdits());
    QCOMPARE(m_dir->scalar(u"SELECT 日付 FROM 視聴日"_s), u"2002-01-02"_s);
}

void ControlsTest::ctrlEndGoesToTheLastRow_data() {
    // The record source may be a table name or a SELECT, and Ctrl+End has to behave the same with
    // both.
    QTest::addColumn<QString>("recordSource");
    QTest::newRow("table") << u"音楽コレクション"_s;
    QTest::newRow("select") << u"SELECT * FROM 音楽コレクション WHERE アルバムID > 0"_s;
}

// Many pages of rows: Ctrl+End lands on the last album, in the grid and the source.
void ControlsTest::ctrlEndGoesToTheLastRow() {
    QFETCH(QString, recordSource);
    // With the 5 albums of init() this makes 1005 rows, so the last one is row 1004 with ID 1005.
    m_dir->exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                "INSERT INTO 音楽コレクション (タイトル) SELECT 'T' || i FROM n"_s);
    auto source = openSource(*m_dir, recordSource);
    Db::BoundGrid grid(u"DBGrid1"_s);
    grid.bind(source.get(), {{u"アルバムID"_s, u"アルバムID"_s, 80}}, {});
    grid.resize(200, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // No loop fetches the rows beforehand. The key press itself has to get past the pages read so
    // far, and the source has to arrive at the same row as the grid.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.currentIndex().row(), 1004);
    QCOMPARE(source->currentRow(), 1004);
    QCOMPARE(fieldText(*source, u"アルバムID"_s), u"1005"_s);
    QCOMPARE(grid.currentIndex().data().toString(), u"1005"_s);
}

void ControlsTest::navigationBarStaysAtTheEnds() {
    auto source = openSource(*m_dir, u"音楽コレクション"_s);
    Db::NavigationBar bar(u"Data1"_s, u"曲選択"_s);
    bar.setDataSource(source.get());
    // The buttons are found by the object names that the bar's constructor gives them, so renaming
    // one there breaks this lookup.
    auto click = [&bar](const char *name) {
        bar.findChild<QToolButton *>(QString::fromLatin1(name))->click();
    };
    // The source is already on row 0, so this move goes before the first row and the bar has to
    // bring it back.
    click("Previous");
    QCOMPARE(source->currentRow(), 0);
    click("Last");
    QCOMPARE(source->currentRow(), 4);
    click("Next");
    QCOMPARE(source->currentRow(), 4);
    click("First");
    // Next works normally again after the stops at the ends: First goes to row 0 and this goes to
    // row 1.
    click("Next");
    QCOMPARE(source->currentRow(), 1);
    QCOMPARE(bar.caption(), u"曲選択"_s);
}

// A list of many distinct values is read a page at a time as it scrolls, and
// holds each value once, the empty one included, whatever the page size.
void ControlsTest::longDistinctListsComeInPages() {
    // The remainder gives the values g0000 to g0699, and with 1500 rows each of them is stored at
    // least twice. A list that failed to drop repeats would be longer than expected.
    m_dir->exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                "INSERT INTO 音楽コレクション (ジャンル) SELECT printf('g%04d', i % 700) FROM n"_s);
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.setRowSource(rows.get(), u"ジャンル"_s, GenreLookup);
    combo.showPopup();
    QVERIFY2(combo.count() < 700,
             qPrintable(QString::number(combo.count()))); // the first page only
    QVERIFY(combo.model()->canFetchMore({}));
    while (combo.model()->canFetchMore({}))
        combo.model()->fetchMore({});
    combo.hidePopup();
    // The lookup statement has no ORDER BY, so the expected order is asked for here. The fixture
    // joins the values with a bar and writes a missing one as <null>, while the combo shows it as
    // empty text.
    QStringList expected =
        QString::fromLatin1(m_dir
                                ->column(u"SELECT DISTINCT ジャンル FROM 音楽コレクション "
                                         "ORDER BY ジャンル"_s)
                                .toLatin1())
            .split(u'|');
    expected.replaceInStrings(u"<null>"_s, QString());
    QCOMPARE(listOf(combo), expected);
    QCOMPARE(combo.count(), 700 + 3); // the fixture's Jazz, Rock and no value
}

// A form refreshes the row source after binding the combo: the edit area
// stays as it was, empty or typed, and no list value slips into it.
void ControlsTest::aRefreshedListPutsNoValueIntoTheEditArea() {
    // Set up by hand instead of with openSource(), so that the combo is attached before the first
    // refresh and the list fills under it.
    DataSource rows(u"Data4"_s);
    rows.setDatabaseName(m_dir->databasePath());
    rows.setRecordSource(u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.setRowSource(&rows, u"ジャンル"_s, GenreLookup);
    QVERIFY(rows.refresh());
    QCOMPARE(combo.count(), 5);
    QCOMPARE(combo.currentText(), QString());
    combo.setEditText(u"typed"_s);
    QVERIFY(rows.refresh());
    QCOMPARE(combo.currentText(), u"typed"_s);
}

// The list's rows change while the user types: a first row arriving in an
// empty list, the stored values changing, a value picked from the list. The
// edit area keeps what the user typed or picked.
void ControlsTest::typingSurvivesChangesToTheList() {
    // The table must be empty at the start: QComboBox selects item 0 by itself when the first row
    // arrives in an empty list, and that must not disturb the edit area.
    m_dir->exec(u"DELETE FROM 音楽コレクション"_s);
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo2"_s);
    combo.setRowSource(rows.get(), u"ジャンル"_s, GenreLookup);
    QVERIFY(rows->appendBlankRow()); // the first row of an empty list
    QCOMPARE(combo.count(), 1);
    combo.lineEdit()->setText(u"typed"_s);
    QVERIFY(rows->setField(u"タイトル"_s, u"x"_s));
    QVERIFY(rows->update()); // the list's values change
    QCoreApplication::processEvents();
    QCOMPARE(combo.currentText(), u"typed"_s);

    QVERIFY(rows->setField(u"ジャンル"_s, u"Jazz"_s));
    QVERIFY(rows->update());
    combo.setCurrentIndex(0); // picked from the list
    // Setting the index from code does not emit textActivated, which QComboBox sends only for a
    // choice by the user, so the test emits it to complete the pick.
    emit combo.textActivated(combo.currentText());
    QCoreApplication::processEvents();
    QCOMPARE(combo.currentText(), u"Jazz"_s);
    // This changes the very item that was picked. QComboBox would copy the item's new text into
    // the edit area, but the picked Jazz has to stay.
    QVERIFY(rows->setField(u"ジャンル"_s, u"Rock"_s));
    QVERIFY(rows->update());
    QCoreApplication::processEvents();
    QCOMPARE(combo.currentText(), u"Jazz"_s);
}

// Through an index the list steps from value to value; without one (備考) it
// reads the rows. Either way it holds what DISTINCT gives, in the column's
// order: no value first, numbers before text, rows outside the condition left out.
void ControlsTest::distinctListsHoldTheSameWithOrWithoutAnIndex_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("condition");
    QTest::newRow("indexed, every row") << u"ジャンル"_s << u"0 <= アルバムID"_s;
    // Keeps the IDs 1, 4, 7 and so on, so values found only in other albums must not be listed.
    QTest::newRow("indexed, some rows") << u"ジャンル"_s << u"アルバムID % 3 = 1"_s;
    QTest::newRow("not indexed") << u"備考"_s << u"0 <= アルバムID"_s;
}

void ControlsTest::distinctListsHoldTheSameWithOrWithoutAnIndex() {
    QFETCH(QString, column);
    QFETCH(QString, condition);
    // Mixes the three kinds of value. For example, i = 100 gives no value, 45 gives the number 5,
    // and 1 and 1001 both give v0001, so there are repeats to drop. Where both rules fit, as for
    // 450, the missing value wins because it is tested first.
    m_dir->exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO 音楽コレクション (%1) SELECT CASE WHEN i % 50 = 0 THEN NULL "
        "WHEN i % 9 = 0 THEN i % 40 ELSE printf('v%04d', i % 1000) END FROM n"_s.arg(column));
    auto rows = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo3"_s);
    combo.setRowSource(rows.get(), column,
                       u"SELECT DISTINCT 音楽コレクション.%1 FROM 音楽コレクション WHERE %2 "_s.arg(
                           column, condition));
    combo.showPopup();
    while (combo.model()->canFetchMore({}))
        combo.model()->fetchMore({});
    combo.hidePopup();
    // SQLite's own DISTINCT with an explicit order is the yardstick, and the combo's list is
    // compared with it item by item.
    QStringList expected = m_dir
                               ->column(u"SELECT DISTINCT %1 FROM 音楽コレクション WHERE %2 "
                                        "ORDER BY %1"_s.arg(column, condition))
                               .split(u'|');
    expected.replaceInStrings(u"<null>"_s, QString());
    QVERIFY(expected.size() > 256); // more than one page
    QCOMPARE(listOf(combo), expected);
}

// QTEST_MAIN creates the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
