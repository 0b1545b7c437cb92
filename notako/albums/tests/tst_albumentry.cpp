// The album entry form, driven through its controls; the database is read back
// with SQL.
#include "albumfixture.h"

#include "notako/shell/processvalues.h"

#include <QApplication>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {
const QString Write = u"CD_WRITE"_s;

QString albumLabel(const AlbumFixture &f) {
    return f.child<QLabel>(Write, u"Label1"_s)->text();
}
QString title(const AlbumFixture &f) {
    return f.child<QLineEdit>(Write, u"Text1"_s)->text();
}
} // namespace

// Each test gets a fixture of its own. Most seed rows with SQL, show the form, drive it by control
// name and read the tables back. Whatever the form takes in while loading, such as seeded rows or
// SelectedAlbumId, must be in place before show(). The answer to a question must be queued before
// the click that asks it, since the outcome is checked as soon as the click returns.
class AlbumEntryTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<AlbumFixture>(); }
    void cleanup() { m_f.reset(); }

    void emptyCatalogueGetsItsFirstAlbum();
    void activationAddsOnlyWhenNoAlbumIsStored_data();
    void activationAddsOnlyWhenNoAlbumIsStored();
    void oneAlbumFromTheBrowser();
    void reopeningKeepsWhatTheFormHolds();
    void navigationStaysAtTheEnds();
    void everyFieldIsStored();
    void choosingAComboValueIsStoredByTheNextClick();
    void cancelRestoresTheStoredValues();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deletingTheOnlyAlbum();
    void aFailedAddTakesBackAllOfIt_data();
    void aFailedAddTakesBackAllOfIt();
    void controlsStandWhereDesigned();

private:
    // Writes album rows only, so seeded albums have no track, unlike those the form adds. In an
    // empty table {A, B, C} get the numbers 1, 2 and 3, which the tests rely on. Titles go into
    // the SQL text as they are, so they must not contain a single quote.
    void seedAlbums(const QStringList &titles) {
        for (const QString &t : titles)
            m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('%1')"_s.arg(t));
    }
    std::unique_ptr<AlbumFixture> m_f;
};

void AlbumEntryTest::emptyCatalogueGetsItsFirstAlbum() {
    m_f->show(Write);
    // The form adds the album when it is activated, which may come after show() has returned,
    // hence the polling.
    QTRY_COMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"1"_s);
    const QString id = m_f->dir->scalar(u"SELECT アルバムID FROM 音楽コレクション"_s);
    QVERIFY(id.toInt() > 0);
    QCOMPARE(albumLabel(*m_f), id);
    // column() joins rows with "|", so equality with a single row also proves that the album got
    // no second track.
    QCOMPARE(m_f->dir->column(u"SELECT アルバムID || ',' || 曲順 || ',' || 収録曲 || ',' || "
                              "コメント FROM 収録曲"_s),
             id + u",---,---,---"_s);
    QTRY_COMPARE(QApplication::focusWidget(), m_f->child<QWidget>(Write, u"Text1"_s));
    QVERIFY(m_f->answers->shown().isEmpty());
}

void AlbumEntryTest::activationAddsOnlyWhenNoAlbumIsStored_data() {
    QTest::addColumn<QStringList>("seeded");
    QTest::addColumn<bool>("deleteCurrent");
    QTest::addColumn<bool>("trackFormClosed");
    QTest::addColumn<QString>("albumsAfter");
    // Switching away and back: the album the first activation added counts.
    QTest::newRow("switch back") << QStringList() << false << false << u"1"_s;
    // The first album of the load deleted while others are stored: nothing to add.
    QTest::newRow("first deleted, others stored")
        << QStringList{u"A"_s, u"B"_s} << true << false << u"1"_s;
    // Deleting A leaves no album, so the first activation adds one. The second finds it and the
    // count stays at 1.
    QTest::newRow("table emptied") << QStringList{u"A"_s} << true << false << u"1"_s;
    // With the flag at 1 neither activation adds anything, so the table stays empty.
    QTest::newRow("table emptied, track form closed")
        << QStringList{u"A"_s} << true << true << u"0"_s;
}

void AlbumEntryTest::activationAddsOnlyWhenNoAlbumIsStored() {
    QFETCH(QStringList, seeded);
    QFETCH(bool, deleteCurrent);
    QFETCH(bool, trackFormClosed);
    QFETCH(QString, albumsAfter);
    seedAlbums(seeded);
    m_f->show(Write);
    if (deleteCurrent) {
        m_f->answers->queue(MessageBox::Answer::Yes);
        m_f->click(Write, u"SSCommand6"_s);
    }
    if (trackFormClosed)
        ProcessValues::TrackFormClosed = 1;
    // Two rounds, because one would not show an activation adding again after the one before it
    // already did.
    for (int i = 0; i < 2; ++i) {
        m_f->show(u"CD_MAIN"_s);
        m_f->activate(Write);
    }
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 音楽コレクション"_s), albumsAfter);
}

void AlbumEntryTest::oneAlbumFromTheBrowser() {
    seedAlbums({u"A"_s, u"B"_s, u"C"_s});
    // Limits the form to album 2. Next and previous then have nowhere to go, and B stays on show
    // although A and C are stored.
    ProcessValues::SelectedAlbumId = 2;
    m_f->show(Write);
    QCOMPARE(albumLabel(*m_f), u"2"_s);
    m_f->click(Write, u"SSCommand3"_s);
    m_f->click(Write, u"SSCommand2"_s);
    QCOMPARE(title(*m_f), u"B"_s);
    // The added album gets number 4 and joins the form's list, which is now 2 and 4. Going to the
    // first one therefore shows 2, not 1.
    m_f->click(Write, u"SSCommand5"_s);
    QCOMPARE(albumLabel(*m_f), u"4"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 収録曲 WHERE アルバムID = 4"_s), u"1"_s);
    m_f->click(Write, u"SSCommand1"_s);
    QCOMPARE(albumLabel(*m_f), u"2"_s);
}

void AlbumEntryTest::reopeningKeepsWhatTheFormHolds() {
    seedAlbums({u"A"_s, u"B"_s});
    ProcessValues::SelectedAlbumId = 2;
    QWidget *first = m_f->show(Write);
    // Takes the selection away before the second show(). Had the form loaded its albums afresh,
    // its first one would be 1; the 2 below shows that it kept its list.
    ProcessValues::SelectedAlbumId = 0;
    QCOMPARE(m_f->show(Write), first);
    m_f->click(Write, u"SSCommand1"_s);
    QCOMPARE(albumLabel(*m_f), u"2"_s);
}

// The path is A, previous: A, last: C, next: C, previous: B, first: A. A move past either end
// leaves the album where it is.
void AlbumEntryTest::navigationStaysAtTheEnds() {
    seedAlbums({u"A"_s, u"B"_s, u"C"_s});
    m_f->show(Write);
    QCOMPARE(title(*m_f), u"A"_s);
    m_f->click(Write, u"SSCommand2"_s);
    QCOMPARE(title(*m_f), u"A"_s);
    m_f->click(Write, u"SSCommand4"_s);
    QCOMPARE(title(*m_f), u"C"_s);
    m_f->click(Write, u"SSCommand3"_s);
    QCOMPARE(title(*m_f), u"C"_s);
    m_f->click(Write, u"SSCommand2"_s);
    QCOMPARE(title(*m_f), u"B"_s);
    m_f->click(Write, u"SSCommand1"_s);
    QCOMPARE(title(*m_f), u"A"_s);
}

void AlbumEntryTest::everyFieldIsStored() {
    m_f->show(Write);
    // Dates, counts and prices are free text: "1998/1/2" and "2,800円" must come back character for
    // character, with no conversion to a date or number.
    const QList<QPair<QString, QString>> typed = {
        {u"Text1"_s, u"風の歌"_s},    {u"DBCombo1"_s, u"ｶｾﾞﾉｳﾀ"_s}, {u"DBCombo2"_s, u"風の楽団"_s},
        {u"DBCombo3"_s, u"ジャズ"_s}, {u"DBCombo4"_s, u"青空"_s},   {u"Text2"_s, u"1997年5月"_s},
        {u"DBCombo5"_s, u"CD"_s},     {u"Text3"_s, u"12曲"_s},      {u"Text4"_s, u"1998/1/2"_s},
        {u"Text5"_s, u"2,800円"_s},
    };
    for (const auto &[name, text] : typed)
        m_f->type(m_f->child<QWidget>(Write, name), text);
    auto *remarks = m_f->child<QPlainTextEdit>(Write, u"Text6"_s);
    QTest::mouseClick(remarks->viewport(), Qt::LeftButton);
    AlbumFixture::typeText(remarks, u"一行目"_s);
    QTest::keyClick(remarks, Qt::Key_Return);
    AlbumFixture::typeText(remarks, u"二行目"_s);
    m_f->click(Write, u"SSCommand8"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
    // In SQL, || with a NULL operand gives NULL, so a single field left unstored spoils the whole
    // comparison.
    QCOMPARE(
        m_f->dir->scalar(
            u"SELECT タイトル||'|'||ｱｰﾃｨｽﾄﾒｲ||'|'||アーティスト名||'|'||ジャンル||'|'||"
            "レーベル||'|'||リリース日||'|'||収録メディア||'|'||収録曲数||'|'||"
            "購入日||'|'||購入価格||'|'||備考 FROM 音楽コレクション"_s),
        u"風の歌|ｶｾﾞﾉｳﾀ|風の楽団|ジャズ|青空|1997年5月|CD|12曲|1998/1/2|2,800円|一行目\n二行目"_s);
}

void AlbumEntryTest::choosingAComboValueIsStoredByTheNextClick() {
    seedAlbums({u"A"_s});
    m_f->dir->exec(u"UPDATE 音楽コレクション SET ジャンル = 'Jazz'"_s);
    // Only this second album has the genre Rock, so the combo must offer values from other albums
    // than the one shown.
    m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル, ジャンル) VALUES ('B', 'Rock')"_s);
    m_f->show(Write);
    auto *genre = m_f->child<Db::LookupCombo>(Write, u"DBCombo3"_s);
    genre->showPopup();
    const int rock = genre->findText(u"Rock"_s);
    QVERIFY(rock >= 0);
    genre->setCurrentIndex(rock);
    // Qt does not emit textActivated when code sets the index, only when a user picks an entry, so
    // the test emits it itself.
    emit genre->textActivated(u"Rock"_s);
    genre->hidePopup();
    // Clicking into the release-date box stores the genre at once.
    QTest::mouseClick(m_f->child<QWidget>(Write, u"Text2"_s), Qt::LeftButton);
    QCOMPARE(m_f->dir->scalar(u"SELECT ジャンル FROM 音楽コレクション WHERE アルバムID = 1"_s),
             u"Rock"_s);
    QCOMPARE(albumLabel(*m_f), u"1"_s);
}

void AlbumEntryTest::cancelRestoresTheStoredValues() {
    seedAlbums({u"A"_s, u"B"_s});
    m_f->show(Write);
    m_f->type(m_f->child<QWidget>(Write, u"Text1"_s), u"typed"_s);
    m_f->click(Write, u"SSCommand9"_s);
    QCOMPARE(title(*m_f), u"A"_s);
    // What a move already wrote stays written.
    m_f->type(m_f->child<QWidget>(Write, u"Text1"_s), u"moved"_s);
    // Next stores "moved" in album 1 and previous returns to it. The cancel then reloads "moved",
    // no longer "A".
    m_f->click(Write, u"SSCommand3"_s);
    m_f->click(Write, u"SSCommand2"_s);
    m_f->click(Write, u"SSCommand9"_s);
    QCOMPARE(title(*m_f), u"moved"_s);
}

void AlbumEntryTest::deleteAsksFirst_data() {
    QTest::addColumn<int>("movesToLast");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("titlesAfter");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("no") << 0 << false << u"A|B|C"_s << u"A"_s;
    QTest::newRow("yes: the next one") << 0 << true << u"B|C"_s << u"B"_s;
    // Without a following album the form falls back to the one before: C goes, B is shown.
    QTest::newRow("yes on the last: the new last") << 1 << true << u"A|B"_s << u"B"_s;
}

void AlbumEntryTest::deleteAsksFirst() {
    QFETCH(int, movesToLast);
    QFETCH(bool, yes);
    QFETCH(QString, titlesAfter);
    QFETCH(QString, shownAfter);
    seedAlbums({u"A"_s, u"B"_s, u"C"_s});
    // The tracks belong to albums 1 and 3, the two that the data rows delete, so the final count
    // of 2 would reveal lost tracks in either case.
    m_f->dir->exec(u"INSERT INTO 収録曲 (アルバムID, 曲順) VALUES (1, '1'), (3, '1')"_s);
    m_f->show(Write);
    if (movesToLast)
        m_f->click(Write, u"SSCommand4"_s);
    m_f->answers->queue(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    m_f->click(Write, u"SSCommand6"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    const MessageBox::Shown &asked = m_f->answers->shown().first();
    QCOMPARE(asked.text, u"データを削除しますか？"_s);
    QCOMPARE(asked.style, 36);
    QCOMPARE(asked.title, u"選択表示"_s);
    QCOMPARE(m_f->dir->column(u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID"_s),
             titlesAfter);
    QCOMPARE(title(*m_f), shownAfter);
    // An album's tracks stay when it goes.
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 収録曲"_s), u"2"_s);
}

void AlbumEntryTest::deletingTheOnlyAlbum() {
    seedAlbums({u"A"_s});
    m_f->show(Write);
    m_f->answers->queue(MessageBox::Answer::Yes);
    m_f->click(Write, u"SSCommand6"_s);
    QCOMPARE(m_f->answers->shown().size(), 1); // the move that fails says nothing
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"0"_s);
    QCOMPARE(albumLabel(*m_f), QString());
    // Saving now has no album to save into.
    m_f->click(Write, u"SSCommand8"_s);
    // The list was not cleared after the delete: one question plus this message makes 2.
    QCOMPARE(m_f->answers->shown().size(), 2);
    QCOMPARE(m_f->answers->shown().last().text,
             u"前の「▼」入力が正常に出来なかったので\r\nもう一度やり直して下さい。\r\n"
             u"何かデータを入力するか取消すか一度終了して下さい。"_s);
    QCOMPARE(m_f->answers->shown().last().style, 48);
    // Add gives the catalogue an album again, with its placeholder track.
    m_f->click(Write, u"SSCommand5"_s);
    // Album 1's number is not given out again, even though the table was empty.
    QCOMPARE(albumLabel(*m_f), u"2"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 収録曲 WHERE アルバムID = 2"_s), u"1"_s);
}

void AlbumEntryTest::controlsStandWhereDesigned() {
    QWidget *form = m_f->show(Write);
    QCOMPARE(form->windowTitle(), u"音楽コレクション登録"_s);
    const struct {
        const char16_t *name;
        QRect twips;
    } expected[] = {
        {u"Label1", {1440, 120, 1092, 252}},    {u"Text1", {1440, 480, 3612, 264}},
        {u"DBCombo2", {1440, 1200, 3012, 276}}, {u"DBCombo5", {1440, 2640, 2052, 276}},
        {u"Command1", {4080, 2640, 1452, 252}}, {u"Text6", {840, 4080, 4932, 852}},
        {u"SSCommand1", {120, 5280, 612, 612}}, {u"SSCommand7", {5160, 5280, 612, 612}},
    };
    for (const auto &e : expected) {
        auto *control = form->findChild<QWidget *>(QString::fromUtf16(e.name));
        QVERIFY(control);
        // The design is in twips, 15 to a pixel, and each value is rounded by itself. Text1's
        // 1440, 480, 3612, 264 becomes 96, 32, 241 (from 240.8) and 18 (from 17.6).
        const QRect px(qRound(e.twips.x() / 15.0), qRound(e.twips.y() / 15.0),
                       qRound(e.twips.width() / 15.0), qRound(e.twips.height() / 15.0));
        QCOMPARE(control->geometry(), px);
    }
    // The tab order of the design.
    QStringList order;
    QWidget *w = form->findChild<QWidget *>(u"Text1"_s);
    // Qt's focus chain is a ring, so the count of 22, one for each name expected below, ends the
    // walk. The inner loop passes over labels, hidden widgets and inner parts such as a combo's
    // line edit, whose parent is not the form.
    for (int i = 0; i < 22; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->parentWidget() != form)
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order.join(u' '),
             u"Text1 DBCombo1 DBCombo2 DBCombo3 DBCombo4 Text2 DBCombo5 Command1 Text3 Text4 "
             "Text5 Command2 Text6 SSCommand1 SSCommand2 SSCommand3 SSCommand4 SSCommand8 "
             "SSCommand9 SSCommand5 SSCommand6 SSCommand7"_s);
}

// The placeholder track cannot be stored (a trigger refuses its row or its
// filling): the user is told, and no half of the add stays; what was typed
// into the album shown was stored first and stays.
void AlbumEntryTest::aFailedAddTakesBackAllOfIt_data() {
    QTest::addColumn<QString>("refused");
    QTest::newRow("the blank track row") << u"INSERT"_s;
    QTest::newRow("its filling") << u"UPDATE"_s;
}

void AlbumEntryTest::aFailedAddTakesBackAllOfIt() {
    QFETCH(QString, refused);
    seedAlbums({u"A"_s, u"B"_s});
    m_f->show(Write);
    m_f->type(m_f->child<QLineEdit>(Write, u"Text1"_s), u"typed"_s);
    // The trigger guards the track table only. The new album row itself can be written, so the
    // form has to take it back when its track fails.
    m_f->dir->exec(u"CREATE TRIGGER refuse BEFORE %1 ON 収録曲 BEGIN SELECT RAISE(ABORT, "
                   u"'refused'); END"_s.arg(refused));
    m_f->answers->clear();
    m_f->click(Write, u"SSCommand5"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->answers->shown().first().style, 48);
    QVERIFY(m_f->answers->shown().first().text.startsWith(u"正常に追加出来なかったので"_s));
    // An added album has no title yet. coalesce makes a leftover row visible as "<null>", where
    // the list should be just "typed|B".
    QCOMPARE(m_f->dir->column(u"SELECT coalesce(タイトル, '<null>') FROM 音楽コレクション "
                              u"ORDER BY アルバムID"_s),
             u"typed|B"_s);
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 収録曲"_s), u"0"_s);
    QCOMPARE(albumLabel(*m_f), u"1"_s);
    QCOMPARE(title(*m_f), u"typed"_s);
    // The form goes on working.
    m_f->dir->exec(u"DROP TRIGGER refuse"_s);
    m_f->click(Write, u"SSCommand5"_s);
    QCOMPARE(m_f->answers->shown().size(), 1);
    QCOMPARE(m_f->dir->scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"3"_s);
    // Three columns of "---" run together without a separator, giving nine dashes.
    QCOMPARE(
        m_f->dir->column(u"SELECT 曲順 || 収録曲 || コメント FROM 収録曲 WHERE アルバムID = "_s +
                         albumLabel(*m_f)),
        u"---------"_s);
}

QTEST_MAIN(AlbumEntryTest)
#include "tst_albumentry.moc"
