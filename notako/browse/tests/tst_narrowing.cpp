// The browser's and the song search's combos narrow as typed; what is picked
// there is searched exactly as stored, what is typed exactly as typed.
#include "browsefixture.h"

#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/lookupindex.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
const QString Touro = u"CD_TOURO"_s;
const QString Sakyo = u"CD_SAKYO"_s;
} // namespace

class NarrowingFormsTest : public QObject {
    Q_OBJECT
private slots:
    // Albums 1 and 5 share the title Blue, and album 3 has it in full-width letters. These near
    // matches let the tests tell what is offered from what is found.
    void init() {
        m_f = std::make_unique<BrowseFixture>();
        // Title, artist name reading, artist name, genre; albums 1 to 5.
        m_f->seedAlbums({{u"Blue"_s, u"ｻﾄｳﾐｻｷ"_s, u"佐藤美咲"_s, u"Jazz"_s},
                         {u"Blue Train"_s, u"ｻﾄｳﾐｻｷ"_s, u"佐藤美咲"_s, u"Jazz"_s},
                         {u"ＢＬＵＥ"_s, u"ｻﾄｳ ｹﾝ"_s, u"佐藤健"_s, u"J-Pop"_s},
                         {u"Kind of Blue"_s, u"ｱｵｿﾞﾗ"_s, u"青空"_s, u"Jazz"_s},
                         {u"Blue"_s, u"ｻﾄｳ ｹﾝ"_s, u"佐藤健"_s, u"Jazz"_s}});
        // One title in three spellings: albums 1 and 4 hold it with a dot, album 3 without, and
        // album 4 a second time in half-width letters.
        m_f->seedTracks(1, {u"ブルー・ライト"_s, u"Intro"_s});
        m_f->seedTracks(3, {u"ブルーライト"_s});
        m_f->seedTracks(4, {u"ﾌﾞﾙｰ･ﾗｲﾄ"_s, u"ブルー・ライト"_s});
    }
    void cleanup() { m_f.reset(); }

    void browserOffersAndSearchesThePickedValue_data();
    void browserOffersAndSearchesThePickedValue();
    void typedTextIsSearchedAsTyped_data();
    void typedTextIsSearchedAsTyped();
    void aClickBesideTheOffersReachesItsButton();
    void songSearchOffersAndSearchesThePickedTitle();
    void albumFormStoresThePickedValueAsStored();

private:
    Db::LookupCombo *combo(const QString &form, const QString &name) const {
        return m_f->child<Db::LookupCombo>(form, name);
    }
    // Types into a combo of a shown form once its index is current.
    QStringList offersFor(const QString &form, const QString &name, const QString &text) const {
        Db::LookupCombo *box = combo(form, name);
        // An index that is not yet current could offer the wrong values, so the typing waits for
        // it.
        box->lookupIndex()->waitUntilCurrent();
        m_f->typeCombo(form, name, text);
        return box->narrowedValues();
    }
    // Picks an offer with the keys, as the user does.
    void pick(const QString &form, const QString &name, int row) const {
        QAbstractItemView *popup = combo(form, name)->narrowing()->popup();
        QTRY_VERIFY(popup->isVisible());
        // No offer is chosen when the list opens, so row 0 takes one Down and row 2 takes three.
        for (int i = 0; i <= row; ++i)
            QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    }
    std::unique_ptr<BrowseFixture> m_f;
};

// The picked column is a row in the offers, counted from 0, and albums are the numbers found by
// searching for that offer.
void NarrowingFormsTest::browserOffersAndSearchesThePickedValue_data() {
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("albums");
    // Blue is offered once though two albums have it. Row 2 is the full-width spelling, and the
    // search for it finds album 3 alone, not the albums with other spellings.
    QTest::newRow("title") << u"DBCombo1"_s << u"blue"_s
                           << QStringList{u"Blue"_s, u"Blue Train"_s, u"ＢＬＵＥ"_s,
                                          u"Kind of Blue"_s}
                           << 2 << u"3"_s;
    QTest::newRow("reading by hiragana")
        << u"DBCombo4"_s << u"さとう"_s << QStringList{u"ｻﾄｳ ｹﾝ"_s, u"ｻﾄｳﾐｻｷ"_s} << 1 << u"1|2"_s;
    // The typed character ends the artist's name, so a match need not stand at the start of a
    // value.
    QTest::newRow("artist inside the name")
        << u"DBCombo2"_s << u"健"_s << QStringList{u"佐藤健"_s} << 0 << u"3|5"_s;
    // The hyphen counts in the match, or Jazz would be offered as well.
    QTest::newRow("genre by a hyphen")
        << u"DBCombo3"_s << u"j-"_s << QStringList{u"J-Pop"_s} << 0 << u"3"_s;
}

void NarrowingFormsTest::browserOffersAndSearchesThePickedValue() {
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    QFETCH(int, picked);
    QFETCH(QString, albums);
    m_f->show(Touro);
    QCOMPARE(offersFor(Touro, combo, typed), offered);
    pick(Touro, combo, picked);
    // QFETCH made a local variable named combo, so the member function needs this->. The box must
    // hold the offer as stored, not the typed text.
    QCOMPARE(this->combo(Touro, combo)->currentText(), offered.at(picked));
    m_f->click(Touro, u"Command2"_s);
    QCOMPARE(m_f->gridColumn(Touro, u"DBGrid1"_s), albums);
}

void NarrowingFormsTest::typedTextIsSearchedAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("albums");
    QTest::newRow("a stored value as typed") << u"Blue"_s << u"1|5"_s;
    // The lower-case word brings up offers, but the search compares exactly and no title is
    // written that way.
    QTest::newRow("offered values are not searched") << u"blue"_s << QString();
    QTest::newRow("part of a value") << u"Blu"_s << QString();
}

void NarrowingFormsTest::typedTextIsSearchedAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, albums);
    m_f->show(Touro);
    // There must be offers for Enter to close; after a Down the same key would take the chosen one
    // instead.
    QVERIFY(!offersFor(Touro, u"DBCombo1"_s, typed).isEmpty());
    // Enter in the offers with none chosen keeps the text and closes them.
    QTest::keyClick(combo(Touro, u"DBCombo1"_s)->narrowing()->popup(), Qt::Key_Return);
    QCOMPARE(combo(Touro, u"DBCombo1"_s)->currentText(), typed);
    m_f->click(Touro, u"Command2"_s);
    QCOMPARE(m_f->gridColumn(Touro, u"DBGrid1"_s), albums);
}

// The offers show unasked while the user types: a click on a button beside
// them closes them and presses the button, at the first click.
void NarrowingFormsTest::aClickBesideTheOffersReachesItsButton() {
    m_f->show(Touro);
    QVERIFY(!offersFor(Touro, u"DBCombo1"_s, u"Blue"_s).isEmpty());
    QAbstractItemView *offers = combo(Touro, u"DBCombo1"_s)->narrowing()->popup();
    QTRY_VERIFY(offers->isVisible());
    auto *search = m_f->child<QWidget>(Touro, u"Command2"_s);
    QWidget *form = search->window();
    // The click goes to the window, not straight to the button, so it takes the way of a real
    // click while the offers are open. Its position is therefore the button's centre in window
    // coordinates.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                      search->mapTo(form, search->rect().center()));
    QTRY_VERIFY(!offers->isVisible());
    QCOMPARE(m_f->gridColumn(Touro, u"DBGrid1"_s), u"1|5"_s);
}

void NarrowingFormsTest::songSearchOffersAndSearchesThePickedTitle() {
    m_f->show(Sakyo);
    // Three spellings of one title, each stored as typed.
    QCOMPARE(offersFor(Sakyo, u"DBCombo1"_s, u"ぶるーらいと"_s),
             (QStringList{u"ブルーライト"_s, u"ブルー・ライト"_s, u"ﾌﾞﾙｰ･ﾗｲﾄ"_s}));
    // Row 1 is the spelling with the dot, so album 3 stays out, and album 4 is listed once
    // although it also holds the half-width one.
    pick(Sakyo, u"DBCombo1"_s, 1);
    QCOMPARE(combo(Sakyo, u"DBCombo1"_s)->currentText(), u"ブルー・ライト"_s);
    m_f->click(Sakyo, u"Command2"_s);
    QCOMPARE(m_f->gridColumn(Sakyo, u"DBGrid1"_s), u"1|4"_s);
}

void NarrowingFormsTest::albumFormStoresThePickedValueAsStored() {
    const QString write = u"CD_WRITE"_s;
    m_f->show(write);
    QCOMPARE(offersFor(write, u"DBCombo1"_s, u"さとうけん"_s), QStringList{u"ｻﾄｳ ｹﾝ"_s});
    pick(write, u"DBCombo1"_s, 0);
    m_f->click(write, u"SSCommand8"_s); // save
    QVERIFY(m_f->answers->shown().isEmpty());
    // Album 1 was seeded with another reading, so this proves the save. The stored value has the
    // blank that the typed hiragana lacked.
    QCOMPARE(m_f->dir->scalar(u"SELECT ｱｰﾃｨｽﾄﾒｲ FROM 音楽コレクション WHERE アルバムID = 1"_s),
             u"ｻﾄｳ ｹﾝ"_s);
}

QTEST_MAIN(NarrowingFormsTest)
#include "tst_narrowing.moc"
