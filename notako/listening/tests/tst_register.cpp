// The listening-date register, opened as the browser opens it; the database is
// read back with SQL.
#include "listeningfixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/navigationbar.h"
#include "notako/core/dateformat.h"
#include "notako/listening/cd_cicyo.h"
#include "notako/shell/processvalues.h"

#include <QApplication>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {
const QString Register = u"CD_CICYO"_s;
const QString Ok = u"OK"_s;

// Gives dates as the table stores them, for example 2025-01-02.
QString iso(const QDate &date) {
    return date.toString(Qt::ISODate);
}
} // namespace

class RegisterTest : public QObject {
    Q_OBJECT
private slots:
    void controlsStandWhereDesigned_data();
    void controlsStandWhereDesigned();
    void init() { m_f = std::make_unique<ListeningFixture>(); }
    void cleanup() { m_f.reset(); }

    void showsTheHandedOverAlbum();
    void registersTodayWithItsKey();
    void typedDatesAreStored();
    void textThatIsNoDateKeepsTheRowsDate();
    void exitRestampsAnEditedDate();
    void memoIsStoredAndCancelled();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void closingKeepsTheTotals_data();
    void closingKeepsTheTotals();
    void workedExample();
    void deleteThenCloseLowersTheTotal();
    void overallRowStaysUnique();
    void writesStayWithTheListedAlbum();
    void activationStoresTypingBeforeItRequeries();
    void registrationThatCannotBeStoredLeavesNoRow();
    void typingThatCannotBeStoredKeepsTheList();
    void noAlbumHandedOver();

private:
    CD_CICYO *form() const { return FormManager::instance().formAs<CD_CICYO>(Register); }
    Db::BoundGrid *grid() const { return m_f->child<Db::BoundGrid>(Register, u"DBGrid1"_s); }
    QPlainTextEdit *memo() const { return m_f->child<QPlainTextEdit>(Register, u"Text1"_s); }
    // 0 is the album number, 1 the title and 2 the artist.
    QString label(int index) const {
        return m_f->child<QLabel>(Register, u"Label4(%1)"_s.arg(index))->text();
    }
    QString cell() const { return grid()->currentCell().data().toString(); }
    // Takes the object name of a button in the navigation bar, such as "First" or "Next", and
    // clicks it as a user moving between rows would.
    void move(const char *button) const {
        auto *bar = m_f->child<Db::NavigationBar>(Register, u"Data1Bar"_s);
        bar->findChild<QToolButton *>(QString::fromLatin1(button))->click();
    }
    void click(const QString &button) const { m_f->click(Register, button); }
    // One listening registered today, in the format that listenings() returns: the date, a slash
    // and the year's key.
    QString todayRow() const { return iso(m_f->today()) + u'/' + m_f->keyOf(m_f->today().year()); }
    std::unique_ptr<ListeningFixture> m_f;
};

void RegisterTest::showsTheHandedOverAlbum() {
    // The tags are there to show that a title is not taken for markup.
    const qint64 album = m_f->addAlbum(u"<b>青い鳥</b>"_s);
    m_f->openRegister(album, u"<b>青い鳥</b>"_s, QString());
    QCOMPARE(label(0), QString::number(album));
    QCOMPARE(label(1), u"<b>青い鳥</b>"_s);
    // text() returns the tags whatever the format, so the format is checked as well: as rich text
    // the label would swallow them.
    QCOMPARE(m_f->child<QLabel>(Register, u"Label4(1)"_s)->textFormat(), Qt::PlainText);
    QCOMPARE(label(2), QString()); // no artist
    QCOMPARE(form()->windowTitle(), u"視聴日登録"_s);
    // No listenings: an empty date cell and memo.
    QCOMPARE(grid()->model()->rowCount(), 0);
    QCOMPARE(memo()->toPlainText(), QString());
    QCOMPARE(m_f->child<Db::NavigationBar>(Register, u"Data1Bar"_s)->caption(), u"日付"_s);
    QVERIFY(!m_f->child<QWidget>(Register, u"Command4"_s)->isVisible());
}

void RegisterTest::registersTodayWithItsKey() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    // An older row lets the test see that registering adds a row and leaves the others alone.
    m_f->addListening(album, u"2001-01-01"_s, u"001"_s);
    m_f->openRegister(album, u"A"_s);
    QCOMPARE(cell(), u"2001年1月1日"_s);
    click(u"Command1"_s);
    QCOMPARE(m_f->listenings(album), u"2001-01-01/001|"_s + todayRow());
    // Registering moves the focus to the memo, so that an owner can type at once; the change may
    // need the event loop, hence the wait.
    QTRY_COMPARE(QApplication::focusWidget(), memo());
    QCOMPARE(cell(), Db::longDateText(m_f->today()));
    // A memo for it, then a second listening the same day.
    AlbumFixture::typeText(memo(), u"二回目"_s);
    // The memo typed for the first listening is not stored yet. This press has to save it to that
    // row before it adds the next one.
    click(u"Command1"_s);
    QCOMPARE(m_f->listenings(album), u"2001-01-01/001|"_s + todayRow() + u'|' + todayRow());
    // Three rows in order of entry: the old one without a memo, the one with the typed memo, and
    // the new one still empty.
    QCOMPARE(m_f->dir->column(u"SELECT coalesce(メモ, '') FROM 視聴日 ORDER BY ID"_s),
             u"|二回目|"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
}

void RegisterTest::typedDatesAreStored() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    m_f->openRegister(album);
    // Makes one row for each of the four texts typed below, all dated today at first.
    for (int i = 0; i < 4; ++i)
        click(u"Command1"_s);
    // Row after row, as an owner correcting the days would.
    const QStringList typed{u"2025年1月2日"_s, u"２０２４／３／４"_s, u"2023-05-06"_s,
                            u"２０２２年７月８日（金）"_s};
    move("First");
    // The texts differ in kind: long form, full-width digits with slashes, ISO, and full-width
    // with a weekday. Each has to be understood and stored as an ISO date.
    for (const QString &text : typed) {
        ListeningFixture::typeIntoCurrentCell(grid(), text);
        // Leaving the row stores it. After the fourth text there is no next row, and the cell read
        // below shows that the cursor stayed on the last one.
        move("Next");
    }
    QVERIFY(m_f->answers->shown().isEmpty());
    QCOMPARE(m_f->dir->column(u"SELECT 日付 FROM 視聴日 ORDER BY ID"_s),
             u"2025-01-02|2024-03-04|2023-05-06|2022-07-08"_s);
    QCOMPARE(cell(), u"2022年7月8日"_s);
    // The register's close gives each its own key.
    click(u"Command2"_s);
    // The key is the last three digits of the year here, so 2025 gives 025. The rows were
    // registered today, so their keys have to follow the corrected dates.
    QCOMPARE(m_f->dir->column(u"SELECT 日付ID FROM 視聴日 ORDER BY ID"_s), u"025|024|023|022"_s);
    // Four different years give a total of 1 each, and 総合 counts all four listenings.
    QCOMPARE(m_f->totals(album), u"022:1|023:1|024:1|025:1|総合:4"_s);
}

void RegisterTest::textThatIsNoDateKeepsTheRowsDate() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    m_f->addListening(album, u"2020-02-02"_s, u"020"_s);
    m_f->openRegister(album);
    ListeningFixture::typeIntoCurrentCell(grid(), u"きのう"_s);
    // Waited for, since the editor's commit is handled in the event loop.
    QTRY_COMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 48);
    QVERIFY(m_f->answers->shown().first().text.contains(u"きのう"_s));
    // The refused text must not stay in the cell: the stored date is shown again, and the close
    // below keeps both it and its key.
    QCOMPARE(cell(), u"2020年2月2日"_s);
    click(u"Command2"_s);
    QCOMPARE(m_f->listenings(album), u"2020-02-02/020"_s);
}

void RegisterTest::exitRestampsAnEditedDate() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    m_f->openRegister(album);
    click(u"Command1"_s);
    // Moves a listening of today into another year, so both its key and the period it is counted
    // under have to change.
    ListeningFixture::typeIntoCurrentCell(grid(), u"1999/12/31"_s);
    click(u"Command2"_s);
    QVERIFY(!FormManager::instance().isLoaded(Register));
    QCOMPARE(m_f->listenings(album), u"1999-12-31/999"_s);
    // No row for this year may remain: the listening counts only under its corrected year and
    // under 総合.
    QCOMPARE(m_f->totals(album), u"999:1|総合:1"_s);
}

void RegisterTest::memoIsStoredAndCancelled() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    m_f->addListening(album, u"2020-01-01"_s, u"020"_s);
    // A second row is needed so that moving on can store the memo of the first.
    m_f->addListening(album, u"2020-01-02"_s, u"020"_s);
    m_f->openRegister(album);
    m_f->type(memo(), u"良かった"_s);
    move("Next"); // leaving the row stores it
    m_f->type(memo(), u"取り消す"_s);
    // Cancels only the typing in the current row; the memo stored by leaving the first row has to
    // survive, as the move back shows.
    click(u"Command6"_s);
    QCOMPARE(memo()->toPlainText(), QString());
    move("First");
    QCOMPARE(memo()->toPlainText(), u"良かった"_s);
    click(u"Command2"_s);
    // The second row's memo reads as empty, so nothing follows the bar.
    QCOMPARE(m_f->dir->column(u"SELECT coalesce(メモ, '') FROM 視聴日 ORDER BY ID"_s),
             u"良かった|"_s);
}

void RegisterTest::deleteAsksFirst_data() {
    QTest::addColumn<int>("listenings");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("current");
    QTest::newRow("no") << 3 << false << u"2020-01-01|2020-01-02|2020-01-03"_s << u"2020年1月3日"_s;
    // With the last row gone, the cursor has to fall back to the row before it, 2 January.
    QTest::newRow("yes on the last")
        << 3 << true << u"2020-01-01|2020-01-02"_s << u"2020年1月2日"_s;
    // The question is asked even when there is nothing to delete, and a yes then changes nothing.
    QTest::newRow("yes without listenings") << 0 << true << QString() << QString();
}

void RegisterTest::deleteAsksFirst() {
    QFETCH(int, listenings);
    QFETCH(bool, yes);
    QFETCH(QString, left);
    QFETCH(QString, current);
    const qint64 album = m_f->addAlbum(u"A"_s);
    // Builds dates from 2020-01-01 upwards; the fixed zero in the text suits days of one digit.
    for (int day = 1; day <= listenings; ++day)
        m_f->addListening(album, u"2020-01-0%1"_s.arg(day), u"020"_s);
    m_f->openRegister(album);
    move("Last");
    // The answer has to be waiting before the click below raises the question.
    m_f->answers->queue(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    click(u"Command3"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().text, u"データを削除しますか？"_s);
    QCOMPARE(m_f->answers->shown().first().style, 36);
    QCOMPARE(m_f->answers->shown().first().title, u"選択表示"_s);
    // Read straight from the table, so a row that had vanished only from the grid would still be
    // noticed.
    QCOMPARE(m_f->dir->column(u"SELECT 日付 FROM 視聴日 ORDER BY 日付"_s), left);
    QCOMPARE(cell(), current);
}

void RegisterTest::closingKeepsTheTotals_data() {
    QTest::addColumn<int>("how");
    // The numbers choose the way of closing below. The totals must come out the same each time, so
    // keeping them cannot depend on the exit button alone.
    QTest::newRow("exit button") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("closed by the browser") << 2;
}

void RegisterTest::closingKeepsTheTotals() {
    QFETCH(int, how);
    const qint64 album = m_f->addAlbum(u"A"_s);
    m_f->openRegister(album);
    click(u"Command1"_s);
    click(u"Command1"_s);
    if (how == 0)
        click(u"Command2"_s);
    else if (how == 1)
        form()->close();
    else
        FormManager::instance().unload(Register);
    QVERIFY(!FormManager::instance().isLoaded(Register));
    // A new period starts at its real count.
    const QString key = m_f->keyOf(m_f->today().year());
    // There was no total before, so the close has to create both rows, and with the count of 2 and
    // not a first 1.
    QCOMPARE(m_f->totals(album), key + u":2|総合:2"_s);
}

void RegisterTest::workedExample() {
    // Two listenings last year and one this year, totalled; one more today.
    const qint64 album = m_f->addAlbum(u"A"_s);
    const int year = m_f->today().year();
    const QString last = m_f->keyOf(year - 1);
    const QString now = m_f->keyOf(year);
    m_f->addListening(album, u"%1-03-01"_s.arg(year - 1), last);
    m_f->addListening(album, u"%1-08-01"_s.arg(year - 1), last);
    // 1 January is used because it cannot lie after today, whatever day the test runs.
    m_f->addListening(album, u"%1-01-01"_s.arg(year), now);
    m_f->addTotal(album, last, 2);
    m_f->addTotal(album, now, 1);
    m_f->addTotal(album, u"総合"_s, 3);
    m_f->openRegister(album);
    click(u"Command1"_s);
    click(u"Command2"_s);
    // Last year stays at 2, this year goes from 1 to 2, and 総合 goes from 3 to 4.
    QCOMPARE(m_f->totals(album), last + u":2|"_s + now + u":2|総合:4"_s);
}

void RegisterTest::deleteThenCloseLowersTheTotal() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    m_f->openRegister(album);
    for (int i = 0; i < 3; ++i)
        click(u"Command1"_s);
    click(u"Command2"_s);
    const QString key = m_f->keyOf(m_f->today().year());
    // Fixes the starting point, so that the lower total further down can only come from the
    // deletion.
    QCOMPARE(m_f->totals(album), key + u":3|総合:3"_s);
    m_f->openRegister(album);
    m_f->answers->queue(MessageBox::Answer::Yes);
    // Removes one of three listenings. The close after it has to bring both totals down to 2,
    // which adding alone could not do.
    click(u"Command3"_s);
    click(u"Command2"_s);
    QCOMPARE(m_f->totals(album), key + u":2|総合:2"_s);
}

void RegisterTest::overallRowStaysUnique() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    // Six closes, with a listening registered in rounds 1, 3 and 5. The other three change nothing
    // and must neither raise a total nor add another row for 総合.
    for (int close = 1; close <= 6; ++close) {
        m_f->openRegister(album);
        if (close % 2)
            click(u"Command1"_s);
        click(u"Command2"_s);
    }
    QCOMPARE(m_f->dir->scalar(
                 u"SELECT count(*) FROM 視聴合計 WHERE アルバムID = %1 AND 日付ID = '総合'"_s.arg(
                     album)),
             u"1"_s);
    QCOMPARE(m_f->totals(album), m_f->keyOf(m_f->today().year()) + u":3|総合:3"_s);
}

void RegisterTest::writesStayWithTheListedAlbum() {
    const qint64 first = m_f->addAlbum(u"First"_s);
    const qint64 second = m_f->addAlbum(u"Second"_s);
    // No listening stands behind this 5, so it would change if a close counted this album by
    // mistake.
    m_f->addTotal(second, u"総合"_s, 5);
    m_f->openRegister(first, u"First"_s);
    // Another form hands over another album meanwhile; the register is not
    // activated again.
    ProcessValues::SelectedAlbumId = second;
    // The selected album is now the second one, but the list still shows the first, and the new
    // row has to go to the album listed.
    click(u"Command1"_s);
    QCOMPARE(form()->registerAlbumId(), first);
    FormManager::instance().unload(Register); // as the browser closes it
    QCOMPARE(m_f->listenings(first), todayRow());
    QCOMPARE(m_f->listenings(second), QString());
    QCOMPARE(m_f->totals(second), u"総合:5"_s);
    // These five characters are the end of the text, from the bar on; the part before them depends
    // on the current year.
    QCOMPARE(m_f->totals(first).right(5), u"|総合:1"_s);

    // Opened again for another album while open: that album's dates, the
    // first album's labels.
    m_f->addListening(second, u"2010-10-10"_s, u"010"_s);
    m_f->openRegister(first, u"First"_s);
    m_f->show(u"CD_MAIN"_s);
    ProcessValues::SelectedAlbumId = second;
    // Showing the open form again reads the dates of the album now selected, while the labels keep
    // what they were given at the first opening.
    m_f->show(Register);
    QCOMPARE(form()->registerAlbumId(), second);
    QCOMPARE(cell(), u"2010年10月10日"_s);
    QCOMPARE(label(1), u"First"_s);
}

void RegisterTest::activationStoresTypingBeforeItRequeries() {
    const qint64 first = m_f->addAlbum(u"First"_s);
    const qint64 second = m_f->addAlbum(u"Second"_s);
    m_f->addListening(first, u"2020-01-01"_s, u"020"_s);
    m_f->openRegister(first);
    // Left in the box without leaving the row, so it is still unsaved when the other form comes
    // up.
    AlbumFixture::typeText(memo(), u"途中"_s);
    m_f->show(u"CD_MAIN"_s);
    ProcessValues::SelectedAlbumId = second;
    // Two things have to happen in order here: the memo goes to the first album's row, and only
    // then is the list read for the second.
    m_f->activate(Register);
    // The table holds a single row, so no condition is needed to find the memo.
    QCOMPARE(m_f->dir->scalar(u"SELECT メモ FROM 視聴日"_s), u"途中"_s);
    // The second album has no listenings, so an empty grid shows that the list did change over.
    QCOMPARE(grid()->model()->rowCount(), 0);
}

void RegisterTest::registrationThatCannotBeStoredLeavesNoRow() {
    const qint64 album = m_f->addAlbum(u"A"_s);
    m_f->addListening(album, u"2020-01-01"_s, u"020"_s);
    // Refuses updates that set a date after 2020, so today's registration fails and the old row is
    // untouched. It watches updates and not inserts, so the refusal comes after a row has been
    // added, and that row has to go again.
    m_f->dir->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON 視聴日 WHEN NEW.日付 > '2020-12-31' "
                   u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    m_f->openRegister(album);
    click(u"Command1"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 48);
    QCOMPARE(m_f->dir->column(u"SELECT coalesce(日付, '<null>') FROM 視聴日"_s), u"2020-01-01"_s);
    // The cursor has to be back on the row that was current before the failed attempt.
    QCOMPARE(cell(), u"2020年1月1日"_s);
    // The form goes on working.
    m_f->dir->exec(u"DROP TRIGGER refuse"_s);
    // With the trigger gone, the same button on the same form must work, so the failure may leave
    // nothing half done behind.
    click(u"Command1"_s);
    QCOMPARE(m_f->listenings(album), u"2020-01-01/020|"_s + todayRow());
}

void RegisterTest::typingThatCannotBeStoredKeepsTheList() {
    const qint64 first = m_f->addAlbum(u"First"_s);
    const qint64 second = m_f->addAlbum(u"Second"_s);
    m_f->addListening(first, u"2020-01-01"_s, u"020"_s);
    m_f->addListening(second, u"2021-01-01"_s, u"021"_s);
    // Refuses any change to a memo, so the typing below cannot be stored when the form is
    // activated.
    m_f->dir->exec(u"CREATE TRIGGER refuse BEFORE UPDATE OF メモ ON 視聴日 "
                   u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    m_f->openRegister(first);
    AlbumFixture::typeText(memo(), u"途中"_s);
    m_f->show(u"CD_MAIN"_s);
    ProcessValues::SelectedAlbumId = second;
    m_f->activate(Register);
    QCOMPARE(m_f->answers->shown().size(), 1);
    // Reading the second album's list now would throw away the unsaved memo, so the form stays
    // with the first album although another is selected.
    QCOMPARE(form()->registerAlbumId(), first);
    QCOMPARE(cell(), u"2020年1月1日"_s);
    // The typed text is still in the box, so the owner can try again or copy it.
    QCOMPARE(memo()->toPlainText(), u"途中"_s);
}

void RegisterTest::noAlbumHandedOver() {
    // Leaves no album number at all, which the first label shows as empty text.
    ProcessValues::SelectedAlbumId.clear();
    m_f->show(Register);
    QCOMPARE(label(0), QString());
    click(u"Command1"_s);
    // Registering without an album is answered with one message, and the table stays empty.
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 48);
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 視聴日"_s), u"0"_s);
    // The close has no album to count for either, so it must not write a total.
    click(u"Command2"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 視聴合計"_s), u"0"_s);
}

void RegisterTest::controlsStandWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("Label4(0)") << u"Label4(0)"_s << QRect(1440, 120, 1212, 252);
    QTest::newRow("Label4(1)") << u"Label4(1)"_s << QRect(1440, 600, 5052, 252);
    QTest::newRow("Label4(2)") << u"Label4(2)"_s << QRect(1440, 1080, 3732, 252);
    QTest::newRow("Command5") << u"Command5"_s << QRect(5400, 1560, 1092, 372);
    QTest::newRow("Text1") << u"Text1"_s << QRect(1440, 2040, 4812, 852);
    QTest::newRow("Data1Bar") << u"Data1Bar"_s << QRect(120, 3120, 1692, 372);
    // The four buttons share the bar's line at 3120 and stand 1200 apart: 1920, 3120, 4320 and
    // 5520.
    QTest::newRow("Command1") << u"Command1"_s << QRect(1920, 3120, 1092, 372);
    QTest::newRow("Command6") << u"Command6"_s << QRect(3120, 3120, 1092, 372);
    QTest::newRow("Command3") << u"Command3"_s << QRect(4320, 3120, 1092, 372);
    QTest::newRow("Command2") << u"Command2"_s << QRect(5520, 3120, 1092, 372);
}

void RegisterTest::controlsStandWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    // A new album without listenings is enough, as the places do not depend on the rows.
    m_f->openRegister(m_f->addAlbum(u"A"_s));
    m_f->verifyPlace(Register, name, twips);
}

QTEST_MAIN(RegisterTest)
#include "tst_register.moc"
