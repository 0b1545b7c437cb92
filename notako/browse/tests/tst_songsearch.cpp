// The song-title search, driven through its controls against a real database.
#include "browsefixture.h"

#include "notako/testkit/datasources.h"

#include "notako/shell/processvalues.h"

using namespace Qt::StringLiterals;

namespace {
const QString Sakyo = u"CD_SAKYO"_s;
} // namespace

class SongSearchTest : public QObject {
    Q_OBJECT
private slots:
    // Numbers, titles and artists of the three albums each sort in a different order, so a sort by
    // the wrong column can be seen. The form is shown last, once the rows are in.
    void init() {
        m_f = std::make_unique<BrowseFixture>();
        m_f->seedAlbums({{u"Morning"_s, {}, u"Cid"_s, u"Jazz"_s},
                         {u"Evening"_s, {}, u"Ann"_s, u"Rock"_s},
                         {u"Afternoon"_s, {}, u"Bob"_s, u"Pop"_s}});
        m_f->seedTracks(1, {u"Intro"_s, u"Song"_s, u"Intro"_s});
        m_f->seedTracks(2, {u"Don't Go"_s, u"Intro "_s});
        m_f->seedTracks(3, {u"Intro"_s});
        m_f->show(Sakyo);
    }
    void cleanup() { m_f.reset(); }

    void searchFindsTheAlbumsOfTheTitle_data();
    void searchFindsTheAlbumsOfTheTitle();
    void emptyTitleChangesNothing();
    void aSearchThatCannotRunSaysWhy();
    void headingSortsUseTheLastSearch_data();
    void headingSortsUseTheLastSearch();
    void detailViewOpensOnTheChosenAlbum();
    void closingUnloadsTheFamilyAndTheBrowser();

private:
    QString listed() const { return m_f->gridColumn(Sakyo, u"DBGrid1"_s); }
    // The second grid holds the album chosen in the first.
    QString chosen() const { return m_f->gridColumn(Sakyo, u"DBGrid2"_s); }
    // Typing alone searches nothing; Command2 runs the search.
    void search(const QString &title) const {
        m_f->typeCombo(Sakyo, u"DBCombo1"_s, title);
        m_f->click(Sakyo, u"Command2"_s);
    }
    std::unique_ptr<BrowseFixture> m_f;
};

void SongSearchTest::searchFindsTheAlbumsOfTheTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("albums");
    // Album 1 holds the title twice and is listed twice.
    QTest::newRow("two tracks of one album") << u"Intro"_s << u"1|1|3"_s;
    QTest::newRow("apostrophe") << u"Don't Go"_s << u"2"_s;
    QTest::newRow("trailing blank is part of the title") << u"Intro "_s << u"2"_s;
    QTest::newRow("part of a title") << u"Intr"_s << QString();
}

void SongSearchTest::searchFindsTheAlbumsOfTheTitle() {
    QFETCH(QString, title);
    QFETCH(QString, albums);
    // Row 1 of the opening list is album 2, so the choice made here can be seen to outlast the
    // search.
    m_f->clickCell(Sakyo, u"DBGrid1"_s, 1);
    search(title);
    QCOMPARE(listed(), albums);
    // The chosen album stays until the user moves in the new result.
    QCOMPARE(chosen(), u"2"_s);
    if (!albums.isEmpty()) {
        // The number of bars is the index of the last row: 1|1|3 has two, and row 2 is album 3.
        m_f->clickCell(Sakyo, u"DBGrid1"_s, albums.count(u'|'));
        QCOMPARE(chosen(), albums.split(u'|').last());
    }
    QVERIFY(m_f->answers->shown().isEmpty());
}

void SongSearchTest::emptyTitleChangesNothing() {
    // As the form opens.
    m_f->click(Sakyo, u"Command2"_s);
    QCOMPARE(listed(), u"1|2|3"_s);
    search(u"Intro"_s);
    search(QString());
    QCOMPARE(listed(), u"1|1|3"_s);
    // The sort still works on the search that ran.
    m_f->clickHeading(Sakyo, u"DBGrid1"_s, 1);
    // By title, Afternoon of album 3 comes before Morning of album 1, which is still listed twice.
    QCOMPARE(listed(), u"3|1|1"_s);
}

// Another program that holds the file keeps the search from running: the list
// stays, the user reads why, and the sort keeps to the search that ran.
void SongSearchTest::aSearchThatCannotRunSaysWhy() {
    FormManager::instance().unload(Sakyo);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // its connection closes
    {
        // Opened while another program reads, the file keeps its rollback
        // journal; that program's write lock then keeps every read out.
        const ShortLockWaits waits;
        OtherProgram other(m_f->dir->databasePath());
        QVERIFY(other.run(u"BEGIN; SELECT count(*) FROM sqlite_master;"_s));
        m_f->show(Sakyo);
        search(u"Intro"_s);
        QCOMPARE(listed(), u"1|1|3"_s);
        // COMMIT ends the read that had kept the file on its rollback journal, and the exclusive
        // lock then makes the next search fail.
        QVERIFY(other.run(u"COMMIT; BEGIN EXCLUSIVE;"_s));
        search(u"Song"_s);
    }
    QCOMPARE(listed(), u"1|1|3"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    const MessageBox::Shown box = m_f->answers->shown().at(0);
    QCOMPARE(box.style, int(MessageBox::ExclamationOk));
    // The first line says what failed; the second begins with the text that Connection gives for a
    // busy or locked file.
    QVERIFY2(box.text.startsWith(
                 u"検索出来ませんでした。\r\n他のプログラムがデータベースを使用中です。"_s),
             qPrintable(box.text));
    m_f->clickHeading(Sakyo, u"DBGrid1"_s, 1);
    // A sort on the failed search for Song would have listed album 1 once.
    QCOMPARE(listed(), u"3|1|1"_s);
}

void SongSearchTest::headingSortsUseTheLastSearch_data() {
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("typedAfter");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("albums");
    // Afternoon, Evening and Morning are albums 3, 2 and 1.
    QTest::newRow("before any search: the whole table")
        << QString() << QString() << 1 << u"3|2|1"_s;
    // Bob of album 3 comes before Cid of album 1.
    QTest::newRow("the result by artist") << u"Intro"_s << QString() << 3 << u"3|1|1"_s;
    QTest::newRow("the result by number") << u"Intro"_s << QString() << 0 << u"1|1|3"_s;
    // Don't Go would lead to album 2, so the expected list shows that the sort takes the searched
    // title and not the text in the box.
    QTest::newRow("text changed without a search")
        << u"Intro"_s << u"Don't Go"_s << 1 << u"3|1|1"_s;
}

void SongSearchTest::headingSortsUseTheLastSearch() {
    QFETCH(QString, searched);
    QFETCH(QString, typedAfter);
    QFETCH(int, column);
    QFETCH(QString, albums);
    if (!searched.isEmpty())
        search(searched);
    m_f->typeCombo(Sakyo, u"DBCombo1"_s, typedAfter);
    m_f->clickHeading(Sakyo, u"DBGrid1"_s, column);
    QCOMPARE(listed(), albums);
    // A sort by another column and back must give the same list again.
    m_f->clickHeading(Sakyo, u"DBGrid1"_s, 2);
    m_f->clickHeading(Sakyo, u"DBGrid1"_s, column);
    QCOMPARE(listed(), albums);
}

void SongSearchTest::detailViewOpensOnTheChosenAlbum() {
    // Before any move: the first album of the table.
    m_f->click(Sakyo, u"Command4"_s);
    QCOMPARE(m_f->child<QLineEdit>(u"CD_PRINT"_s, u"Text1(1)"_s)->text(), u"Morning"_s);
    m_f->click(u"CD_PRINT"_s, u"Command3"_s);
    m_f->activate(Sakyo);
    search(u"Don't Go"_s);
    // Only album 2 has this title, so row 0 of the result is album 2, where row 0 of the whole
    // table was album 1.
    m_f->clickCell(Sakyo, u"DBGrid1"_s, 0);
    m_f->click(Sakyo, u"Command4"_s);
    QCOMPARE(ProcessValues::SelectedAlbumId.toNumber(), 2);
    QCOMPARE(m_f->child<QLineEdit>(u"CD_PRINT"_s, u"Text1(1)"_s)->text(), u"Evening"_s);
}

void SongSearchTest::closingUnloadsTheFamilyAndTheBrowser() {
    m_f->show(u"CD_MAIN"_s);
    m_f->show(u"CD_TOURO"_s);
    m_f->activate(Sakyo);
    m_f->clickCell(Sakyo, u"DBGrid1"_s, 2);
    m_f->click(Sakyo, u"Command4"_s);
    m_f->click(u"CD_PRINT"_s, u"Command1"_s);
    // Made just before the close so that it records that one alone.
    UnloadRecorder recorder;
    m_f->click(Sakyo, u"Command3"_s);
    // The track list goes before the detail view, and both go before the browser and the search
    // form. The numbers behind the last two names are stripped, so this test does not fix them.
    QCOMPARE(recorder.order.mid(0, 2), (QStringList{u"CD_PRKYO:3"_s, u"CD_PRINT:3"_s}));
    QCOMPARE(recorder.order.mid(2).join(u' ').remove(QRegularExpression(u":\\d+"_s)),
             u"CD_TOURO CD_SAKYO"_s);
    // Closing also sets the shared album number back to 0, and the main form stays loaded.
    QCOMPARE(ProcessValues::SelectedAlbumId.toNumber(), 0);
    QCOMPARE(FormManager::instance().loadedNames(), QStringList{u"CD_MAIN"_s});
}

QTEST_MAIN(SongSearchTest)
#include "tst_songsearch.moc"
