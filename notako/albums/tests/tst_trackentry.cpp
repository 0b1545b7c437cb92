// The track entry form, opened from the album entry form as the user does.
#include "albumfixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/connection.h"
#include "notako/shell/processvalues.h"
#include "notako/testkit/datasources.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {
const QString Write = u"CD_WRITE"_s;
const QString Tracks = u"CD_KYOKU"_s;

QString tracksOf(const TestAppDir &dir, int album) {
    return dir.column(
        u"SELECT 曲順 || ',' || 収録曲 FROM 収録曲 WHERE アルバムID = %1 ORDER BY ID"_s.arg(album));
}
} // namespace

class TrackEntryTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<AlbumFixture>(); }
    void cleanup() { m_f.reset(); }

    void newAlbumListsItsPlaceholderTrack();
    void aNewRowIsStoredWithTheAlbumsNumber();
    void tracksStayWithTheirAlbum();
    void trackNumbersAreText();
    void tracksShowInStoredOrder();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void closingSetsTheFlag_data();
    void closingSetsTheFlag();
    void noAlbumOnTheAlbumForm();
    void severalNewRowsOneAfterAnother_data();
    void severalNewRowsOneAfterAnother();
    void withoutAnAlbumOnlyTypingIsRefused_data();
    void withoutAnAlbumOnlyTypingIsRefused();
    void aCellThatCannotBeStoredKeepsItsText();
    void escapeGivesUpABegunRow();
    void anOpenCellIsStoredWhenTheWindowCloses_data();
    void anOpenCellIsStoredWhenTheWindowCloses();

private:
    Db::BoundGrid *grid() const { return m_f->child<Db::BoundGrid>(Tracks, u"DBGrid1"_s); }
    // Opens the album form on the given albums and the track form from it.
    void openFor(const QStringList &titles) {
        for (const QString &t : titles)
            m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('%1')"_s.arg(t));
        m_f->show(Write);
        m_f->click(Write, u"Command1"_s);
        QTRY_VERIFY(QApplication::activeWindow() == FormManager::instance().form(Tracks));
    }
    // Types a row into the grid's new-row line, cell by cell, and leaves it.
    void typeNewRow(const QStringList &cells) {
        Db::BoundGrid *g = grid();
        const int line = g->model()->rowCount() - 1;
        for (int column = 0; column < cells.size(); ++column) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualRect(g->model()->index(line, column)).center());
            QTest::keyClick(g, cells.at(column).at(0).toLatin1());
            QTest::keyClicks(QApplication::focusWidget(), cells.at(column).mid(1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QTest::keyClick(g, Qt::Key_Down);
    }
    std::unique_ptr<AlbumFixture> m_f;
};

void TrackEntryTest::newAlbumListsItsPlaceholderTrack() {
    openFor({});
    QCOMPARE(m_f->child<QLineEdit>(Tracks, u"Text1"_s)->text(), u"1"_s);
    QAbstractItemModel *model = grid()->model();
    QCOMPARE(model->rowCount(), 2); // the track and the new-row line
    QCOMPARE(model->index(0, 0).data().toString(), u"---"_s);
    QCOMPARE(model->index(0, 1).data().toString(), u"---"_s);
    QCOMPARE(model->index(0, 2).data().toString(), u"---"_s);
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), u"*"_s);
    QCOMPARE(QApplication::focusWidget(), grid());
    // Typing over it and moving on stores it.
    grid()->setCurrentIndex(model->index(0, 1));
    QTest::keyClick(grid(), 'S');
    QTest::keyClicks(QApplication::focusWidget(), u"ong"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(tracksOf(*m_f->dir, 1), u"---,Song"_s);
}

void TrackEntryTest::aNewRowIsStoredWithTheAlbumsNumber() {
    openFor({u"A"_s, u"B"_s});
    typeNewRow({u"1"_s, u"Intro"_s});
    QCOMPARE(tracksOf(*m_f->dir, 1), u"1,Intro"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
    // Closed and opened again, the form lists it.
    m_f->click(Tracks, u"Command1"_s);
    QVERIFY(!FormManager::instance().isLoaded(Tracks));
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(FormManager::instance().isLoaded(Tracks));
    QCOMPARE(grid()->model()->index(0, 1).data().toString(), u"Intro"_s);
}

void TrackEntryTest::tracksStayWithTheirAlbum() {
    openFor({u"A"_s, u"B"_s});
    m_f->dir->exec(u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (1, '1', 'Old')"_s);
    m_f->click(Tracks, u"Command1"_s);
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(FormManager::instance().isLoaded(Tracks));
    // The album form moves on; the track form keeps working on album 1.
    m_f->activate(Write);
    m_f->click(Write, u"SSCommand3"_s);
    QCOMPARE(m_f->child<QLabel>(Write, u"Label1"_s)->text(), u"2"_s);
    m_f->activate(Tracks);
    grid()->setCurrentIndex(grid()->model()->index(0, 1));
    QTest::keyClick(grid(), 'N');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    typeNewRow({u"2"_s, u"Added"_s});
    QCOMPARE(tracksOf(*m_f->dir, 1), u"1,N|2,Added"_s);
    QCOMPARE(tracksOf(*m_f->dir, 2), QString());
}

void TrackEntryTest::trackNumbersAreText() {
    openFor({u"A"_s});
    for (const QString &number : {u"10"_s, u"2"_s, u"1"_s})
        typeNewRow({number, u"t"_s + number});
    QCOMPARE(m_f->dir->column(u"SELECT 曲順 FROM 収録曲 WHERE アルバムID = 1 ORDER BY 曲順"_s),
             u"1|10|2"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT DISTINCT typeof(曲順) FROM 収録曲"_s), u"text"_s);
}

// Opened again, the form lists the tracks as they were typed, not in the
// order of the album's index (track numbers as text: 1, 10, 2).
void TrackEntryTest::tracksShowInStoredOrder() {
    openFor({u"A"_s});
    for (const QString &number : {u"10"_s, u"2"_s, u"1"_s})
        typeNewRow({number, u"t"_s + number});
    FormManager::instance().unload(Tracks);
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(FormManager::instance().isLoaded(Tracks));
    QStringList shown;
    for (int row = 0; row < grid()->model()->rowCount(); ++row)
        shown << grid()->model()->index(row, 0).data().toString();
    QCOMPARE(shown.join(u'|'), u"10|2|1|"_s); // and the new-row line
}

void TrackEntryTest::deleteAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("current");
    QTest::newRow("no") << false << u"1,a|2,b|3,c"_s << u"c"_s;
    QTest::newRow("yes on the last row") << true << u"1,a|2,b"_s << u"b"_s;
}

void TrackEntryTest::deleteAsksFirst() {
    QFETCH(bool, yes);
    QFETCH(QString, left);
    QFETCH(QString, current);
    m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
                   "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (1, '1', 'a'), (1, '2', "
                   "'b'), (1, '3', 'c')"_s);
    openFor({});
    grid()->setCurrentIndex(grid()->model()->index(2, 1));
    m_f->answers->queue(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    m_f->click(Tracks, u"Command2"_s);
    QCOMPARE(m_f->answers->shown().value(0).text, u"データを削除しますか？"_s);
    QCOMPARE(m_f->answers->shown().value(0).title, u"選択表示"_s);
    QCOMPARE(tracksOf(*m_f->dir, 1), left);
    QCOMPARE(grid()->model()->index(grid()->currentCell().row(), 1).data().toString(), current);
}

void TrackEntryTest::closingSetsTheFlag_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("exit button") << false;
    QTest::newRow("close box") << true;
}

void TrackEntryTest::closingSetsTheFlag() {
    QFETCH(bool, closeBox);
    openFor({u"A"_s});
    QCOMPARE(ProcessValues::TrackFormClosed.toNumber(), 0);
    if (closeBox)
        FormManager::instance().form(Tracks)->close();
    else
        m_f->click(Tracks, u"Command1"_s);
    QVERIFY(!FormManager::instance().isLoaded(Tracks));
    QVERIFY(ProcessValues::TrackFormClosed == 1);
}

void TrackEntryTest::noAlbumOnTheAlbumForm() {
    m_f->dir->exec(u"INSERT INTO 収録曲 (アルバムID, 曲順) VALUES (NULL, 'orphan')"_s);
    openFor({u"A"_s});
    m_f->click(Tracks, u"Command1"_s);
    m_f->activate(Write);
    m_f->answers->queue(MessageBox::Answer::Yes);
    m_f->click(Write, u"SSCommand6"_s); // the only album goes: the label is empty
    ProcessValues::TrackFormClosed = 1; // so that no activation adds one
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(FormManager::instance().isLoaded(Tracks));
    QCOMPARE(grid()->model()->rowCount(), 0);
    m_f->answers->clear();
    QTest::keyClick(grid(), 'x');
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 48);
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 収録曲"_s), u"1"_s);
}

// Keys as a user presses them: text goes to whatever has the focus (the grid,
// then the cell editor it opens); "\t" goes on to the next cell (Return, then
// Right: Tab leaves the grid), "\n" is Return, "\v" Down.
static void press(const QString &keys) {
    for (QChar c : keys) {
        QWidget *target = QApplication::focusWidget();
        if (c == u'\t') {
            QTest::keyClick(target, Qt::Key_Return);
            QCoreApplication::processEvents(); // the cell editor closes
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        } else if (c == u'\n') {
            QTest::keyClick(target, Qt::Key_Return);
        } else if (c == u'\v') {
            QTest::keyClick(target, Qt::Key_Down);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
}

void TrackEntryTest::severalNewRowsOneAfterAnother_data() {
    QTest::addColumn<QString>("way"); // how the user reaches the new-row line
    QTest::addColumn<bool>("storedTracks");
    for (bool stored : {false, true}) {
        const char *album = stored ? "album with tracks" : "new album";
        for (const char *way : {"click", "end", "down"})
            QTest::addRow("%s, by %s", album, way) << QString::fromLatin1(way) << stored;
    }
}

// Rows typed one after another each become a row of their own; none replaces
// another, whether the new-row line is reached by a click, by Ctrl+End or by Down.
void TrackEntryTest::severalNewRowsOneAfterAnother() {
    QFETCH(QString, way);
    QFETCH(bool, storedTracks);
    if (storedTracks) {
        m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
                       "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES "
                       "(1, 't1', 't1', 't1'), (1, 't2', 't2', 't2')"_s);
    }
    openFor({});
    Db::BoundGrid *g = grid();
    const auto clickCell = [g](int row, int column) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(row, column)).center());
    };
    QStringList expected;
    if (storedTracks) {
        expected << u"t1,t1,t1"_s << u"t2,t2,t2"_s;
        clickCell(1, 2); // the last stored track's last cell
    } else {
        // The placeholder row of the new album is typed over first.
        clickCell(0, 0);
        press(u"1\ta\tx\n"_s);
        expected << u"1,a,x"_s;
    }
    for (const QString &row : {u"2,b,y"_s, u"3,c,z"_s, u"4,d,w"_s}) {
        const QStringList cells = row.split(u',');
        if (way == u"click") {
            clickCell(g->model()->rowCount() - 1, 0);
        } else if (way == u"end") {
            g->setFocus();
            QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(g, Qt::Key_Home);
        } else {
            g->setCurrentIndex(g->model()->index(g->model()->rowCount() - 2, 0));
            g->setFocus();
            press(u"\v"_s);
        }
        press(cells.join(u'\t') + u'\n');
        expected << row;
    }
    m_f->click(Tracks, u"Command4"_s);
    QCOMPARE(m_f->dir->column(u"SELECT 曲順 || ',' || 収録曲 || ',' || コメント FROM 収録曲 "
                              "WHERE アルバムID = 1 ORDER BY ID"_s),
             expected.join(u'|'));
    QVERIFY(m_f->answers->shown().isEmpty());
}

void TrackEntryTest::withoutAnAlbumOnlyTypingIsRefused_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a letter") << int(Qt::Key_X) << 0 << true;
    QTest::newRow("a digit") << int(Qt::Key_5) << 0 << true;
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << true;
    QTest::newRow("shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << false;
    QTest::newRow("alt") << int(Qt::Key_Alt) << int(Qt::AltModifier) << false;
    QTest::newRow("an arrow") << int(Qt::Key_Down) << 0 << false;
    QTest::newRow("alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << false;
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
}

// With no album to work on, only keys that would type into a cell bring the
// message; the others (closing the window among them) work as usual.
void TrackEntryTest::withoutAnAlbumOnlyTypingIsRefused() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, refused);
    openFor({u"A"_s});
    m_f->click(Tracks, u"Command1"_s);
    m_f->activate(Write);
    m_f->answers->queue(MessageBox::Answer::Yes);
    m_f->click(Write, u"SSCommand6"_s);
    ProcessValues::TrackFormClosed = 1;
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(FormManager::instance().isLoaded(Tracks));
    m_f->answers->clear();
    QTest::keyClick(grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_f->answers->shown().size(), refused ? 1 : 0);
    // The album number box shows it takes no typing.
    auto *number = m_f->child<QLineEdit>(Tracks, u"Text1"_s);
    QVERIFY(number->isReadOnly());
    QVERIFY(number->palette().color(QPalette::Base) == number->palette().color(QPalette::Window));
}

// Another program holds the write lock: the typed title stays in the cell, the
// user is told, and it is stored once the lock is gone.
void TrackEntryTest::aCellThatCannotBeStoredKeepsItsText() {
    Db::Connection::setBusyTimeout(100);
    m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
                   "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (1, '1', 'old'), "
                   "(1, '2', 'two')"_s);
    openFor({});
    OtherProgram other(m_f->dir->databasePath());
    QVERIFY(other.run(u"BEGIN EXCLUSIVE;"_s));
    Db::BoundGrid *g = grid();
    g->setCurrentIndex(g->model()->index(0, 1));
    press(u"new\n\v"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 48);
    QVERIFY(m_f->answers->shown().first().text.contains(u"他のプログラム"_s));
    QCOMPARE(g->currentIndex().row(), 0);
    QCOMPARE(g->model()->index(0, 1).data().toString(), u"new"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT 収録曲 FROM 収録曲 WHERE ID = 1"_s), u"old"_s);
    QVERIFY(other.run(u"ROLLBACK;"_s));
    press(u"\v"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT 収録曲 FROM 収録曲 WHERE ID = 1"_s), u"new"_s);
    QCOMPARE(g->currentIndex().row(), 1);
    Db::Connection::setBusyTimeout(3000);
}

// Esc closes the cell editor, a second Esc gives up the row begun in the
// new-row line: nothing is stored, and the next row typed is a row of its own.
void TrackEntryTest::escapeGivesUpABegunRow() {
    m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
                   "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (1, '1', 'one')"_s);
    openFor({});
    Db::BoundGrid *g = grid();
    QCOMPARE(g->model()->rowCount(), 2);
    g->setCurrentIndex(g->model()->index(1, 0));
    press(u"2\tgiven up"_s);
    QCOMPARE(g->model()->rowCount(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(g, Qt::Key_Escape);
    QCOMPARE(g->model()->rowCount(), 2);
    g->setCurrentIndex(g->model()->index(1, 0));
    press(u"2\ttwo\n\v"_s);
    QCOMPARE(tracksOf(*m_f->dir, 1), u"1,one|2,two"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
}

void TrackEntryTest::anOpenCellIsStoredWhenTheWindowCloses_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("exit button") << false;
    QTest::newRow("close box") << true;
}

// Text still in the cell editor (no Return yet) is stored as if the cell was left.
void TrackEntryTest::anOpenCellIsStoredWhenTheWindowCloses() {
    QFETCH(bool, closeBox);
    m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
                   "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (1, '1', 'old')"_s);
    openFor({});
    Db::BoundGrid *g = grid();
    g->setCurrentIndex(g->model()->index(0, 1));
    press(u"still typing"_s);
    if (closeBox)
        FormManager::instance().form(Tracks)->close();
    else
        FormManager::instance().unload(Tracks); // as the album form's closing does
    QVERIFY(!FormManager::instance().isLoaded(Tracks));
    QCOMPARE(m_f->dir->scalar(u"SELECT 収録曲 FROM 収録曲 WHERE ID = 1"_s), u"still typing"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
}

QTEST_MAIN(TrackEntryTest)
#include "tst_trackentry.moc"
