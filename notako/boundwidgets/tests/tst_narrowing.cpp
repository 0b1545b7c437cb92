// Folding, the folded index of the lookup lists and the combo that narrows as
// typed, over a real database and its cache file.
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/datasource.h"
#include "notako/core/lookupcache.h"
#include "notako/core/lookupindex.h"
#include "notako/core/textfold.h"
#include "notako/testkit/datasources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Both sides are folded and the typed text may lie anywhere in the stored one. This tests the
// folding by itself, without index or cache.
bool folds(const QString &typed, const QString &stored) {
    return Db::foldText(stored).contains(Db::foldText(typed));
}

// Types as the user does: keys for ASCII, an input method's commit otherwise.
void typeInto(QLineEdit *edit, const QString &text) {
    // Each character is an edit of its own, so the combo narrows again after each, as under a
    // user's hands. The loop goes by UTF-16 units, which suits the kana used here; a character
    // made of two units would be torn apart.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(edit, &commit);
    }
}

// Doubles the quotes and adds the outer ones: It's becomes 'It''s'. The copy is needed because
// replace() changes the string it is called on.
QString quoted(const QString &text) {
    return u'\'' + QString(text).replace(u'\'', u"''"_s) + u'\'';
}

} // namespace

class NarrowingTest : public QObject {
    Q_OBJECT
private slots:
    // Nine albums but eight titles, as Blue Train is there twice: the lists must offer it once,
    // and the drop-down test counts on 8.
    void init() {
        m_dir = std::make_unique<TestAppDir>();
        // Table order is not the list's order: the list is the values' order.
        addTitles({u"ｻﾄｳﾐｻｷ"_s, u"Blue Train"_s, u"ＢＬＵＥ"_s, u"Kind of Blue"_s, u"blues"_s,
                   u"佐藤"_s, u"ブルー・ライト"_s, u"Red"_s, u"Blue Train"_s});
    }
    void cleanup() { m_dir.reset(); }

    void foldingMatches_data();
    void foldingMatches();
    void offersBeginningsFirstThenTheRestInListOrder_data();
    void offersBeginningsFirstThenTheRestInListOrder();
    void followsWhatIsStored();
    void followsNotakosOwnWrites();
    void manyValuesBetweenTwoNeighboursKeepTheOrder();
    void aDamagedCacheIsBuiltAgainAndTheDatabaseGainsNothing();
    void comboOffersAndPutsThePickedValueExactly();
    void comboKeepsTheTypedTextAndItsDropDown();
    void tabLeavesTheComboWithTheOffersOpen();
    void aValueStoredWhileTypingIsOffered();

private:
    void addTitles(const QStringList &titles) const {
        for (const QString &title : titles)
            m_dir->exec(
                u"INSERT INTO 音楽コレクション (タイトル) VALUES (%1)"_s.arg(quoted(title)));
    }
    // Waits for the worker before it returns, so that matches() in the tests answers from the
    // titles stored so far. The list number goes out through the pointer, as matches() asks for
    // it.
    std::shared_ptr<Db::LookupIndex> titleIndex(int *list) const {
        auto index = Db::LookupIndex::forDatabase(m_dir->databasePath());
        *list = index->addList(u"音楽コレクション"_s, u"タイトル"_s);
        index->waitUntilCurrent();
        return index;
    }
    // The browser's title combo, shown.
    static void narrowTitles(Db::LookupCombo &combo, Db::DataSource *rowSource) {
        combo.setRowSource(rowSource, u"タイトル"_s,
                           u"SELECT DISTINCT 音楽コレクション.タイトル FROM 音楽コレクション "
                           "WHERE 0 <= アルバムID "_s);
        // The drop-down is filled by the SELECT above, the offers come from the index of this
        // table and field. Both name the same column and must keep doing so.
        combo.narrowAsTyped(u"音楽コレクション"_s, u"タイトル"_s);
        combo.show();
    }
    // The title combo in an active window of its own, its edit area focused
    // and its index current; null when the window never became active.
    static Db::LookupCombo *focusedTitles(QWidget &window, Db::DataSource *rowSource) {
        // The window owns the combo. The tests declare the row source before the window, so it is
        // destroyed after the combo that uses it.
        auto *combo = new Db::LookupCombo(u"DBCombo1"_s, &window);
        narrowTitles(*combo, rowSource);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        // The focus takes effect in an active window, hence the check before it and the null that
        // callers have to test for.
        combo->lineEdit()->setFocus();
        combo->lookupIndex()->waitUntilCurrent();
        return combo;
    }
    std::unique_ptr<TestAppDir> m_dir;
};

void NarrowingTest::foldingMatches_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("found");
    QTest::newRow("hiragana finds half-width katakana") << u"さとう"_s << u"ｻﾄｳﾐｻｷ"_s << true;
    QTest::newRow("katakana finds half-width katakana") << u"サトウ"_s << u"ｻﾄｳﾐｻｷ"_s << true;
    QTest::newRow("half-width finds itself") << u"ｻﾄｳ"_s << u"ｻﾄｳﾐｻｷ"_s << true;
    QTest::newRow("in the middle") << u"みさき"_s << u"ｻﾄｳﾐｻｷ"_s << true;
    // Half-width ﾃ and its voicing mark are two characters that must fold into the single デ. The
    // next row checks the other side: テ without the mark does not match.
    QTest::newRow("voiced half-width pair") << u"デクカ"_s << u"ｶｺ･ﾃﾞｸｶ"_s << true;
    QTest::newRow("voiced is not unvoiced") << u"テクカ"_s << u"ｶｺ･ﾃﾞｸｶ"_s << false;
    QTest::newRow("middle dot ignored") << u"かこでくか"_s << u"ｶｺ･ﾃﾞｸｶ"_s << true;
    QTest::newRow("full-width middle dot ignored")
        << u"ブルーライト"_s << u"ブルー・ライト"_s << true;
    QTest::newRow("Latin case") << u"blue"_s << u"Blue Train"_s << true;
    QTest::newRow("full-width Latin") << u"blue"_s << u"ＢＬＵＥ"_s << true;
    QTest::newRow("full-width typed") << u"ｂｌｕｅ"_s << u"Kind of Blue"_s << true;
    QTest::newRow("blanks ignored") << u"bluetrain"_s << u"Blue Train"_s << true;
    QTest::newRow("ideographic blank ignored") << u"blue　train"_s << u"Blue Train"_s << true;
    QTest::newRow("hyphen for the long-vowel mark") << u"ぶる-"_s << u"ブルー"_s << true;
    QTest::newRow("half-width mark") << u"ﾌﾞﾙｰ"_s << u"ブルー"_s << true;
    QTest::newRow("minus sign for the mark") << u"ブル−"_s << u"ブルー"_s << true;
    QTest::newRow("wave dash and full-width tilde") << u"〜ベスト〜"_s << u"～ベスト～"_s << true;
    QTest::newRow("en dash and hyphen") << u"re–mix"_s << u"Re-Mix"_s << true;
    // Found simply because ブル is the beginning of ブルー. The next row shows that the mark itself
    // counts: typed as ブルーノ, it is missing in ブルノ.
    QTest::newRow("the mark is not dropped") << u"ブル"_s << u"ブルー"_s << true;
    QTest::newRow("nor made optional") << u"ブルーノ"_s << u"ブルノ"_s << false;
    QTest::newRow("small kana stay small") << u"ア"_s << u"ァ"_s << false;
    QTest::newRow("kanji are not readings") << u"さとう"_s << u"佐藤"_s << false;
    QTest::newRow("different word") << u"blur"_s << u"Blue Train"_s << false;
    // Containment goes one way: the typed text must fit into the value, not the value into the
    // text.
    QTest::newRow("longer than the value") << u"blues"_s << u"Blue"_s << false;
    QTest::newRow("compatibility digit") << u"1"_s << u"①"_s << true;
}

void NarrowingTest::foldingMatches() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, found);
    QCOMPARE(folds(typed, stored), found);
}

// For "blue", Blue Train, blues and ＢＬＵＥ begin with it and come first, in binary order. Kind of
// Blue merely contains it and goes last, although K sorts before the small b of blues.
void NarrowingTest::offersBeginningsFirstThenTheRestInListOrder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    // The list's order is the database's order of the values (binary).
    QTest::newRow("three characters, through the trigram index")
        << u"blue"_s << QStringList{u"Blue Train"_s, u"blues"_s, u"ＢＬＵＥ"_s, u"Kind of Blue"_s};
    QTest::newRow("two characters, through the keys")
        << u"bl"_s << QStringList{u"Blue Train"_s, u"blues"_s, u"ＢＬＵＥ"_s, u"Kind of Blue"_s};
    // Red begins with r; Blue Train has it in Train and follows, against the order of the list.
    QTest::newRow("one character") << u"r"_s << QStringList{u"Red"_s, u"Blue Train"_s};
    QTest::newRow("hiragana") << u"さとう"_s << QStringList{u"ｻﾄｳﾐｻｷ"_s};
    QTest::newRow("inside a reading") << u"ﾐｻｷ"_s << QStringList{u"ｻﾄｳﾐｻｷ"_s};
    QTest::newRow("long-vowel mark typed as a hyphen")
        << u"ぶる-"_s << QStringList{u"ブルー・ライト"_s};
    // The quote counts as a character to look for, which no title has. It must not upset the
    // search either, where a quote could have a meaning of its own.
    QTest::newRow("a quote in the text") << u"\"blue"_s << QStringList{};
    // Blanks and the middle dot fold away and leave an empty text, which every title would
    // contain. The answer is no offers, not all of them.
    QTest::newRow("nothing to fold") << u" ・ "_s << QStringList{};
    QTest::newRow("no match") << u"green"_s << QStringList{};
}

void NarrowingTest::offersBeginningsFirstThenTheRestInListOrder() {
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    int list = -1;
    auto index = titleIndex(&list);
    QCOMPARE(index->matches(list, typed, 100), offered);
    // The limit cuts the finished order, so a single offer is the best one. mid() of an empty list
    // is empty, which keeps the rows without a match valid.
    QCOMPARE(index->matches(list, typed, 1), offered.mid(0, 1));
}

void NarrowingTest::followsWhatIsStored() {
    int list = -1;
    auto index = titleIndex(&list);
    OtherProgram other(m_dir->databasePath());
    QVERIFY(
        other.run(u"UPDATE 音楽コレクション SET タイトル = 'Blue Moon' WHERE タイトル = 'blues';"
                  "DELETE FROM 音楽コレクション WHERE タイトル = 'ＢＬＵＥ';"_s));
    // What went is left out at once (the worker may or may not have passed
    // yet); what came shows after the worker's pass.
    const QStringList atOnce = index->matches(list, u"blue"_s, 100);
    QVERIFY(!atOnce.contains(u"ＢＬＵＥ"_s));
    QVERIFY(!atOnce.contains(u"blues"_s));
    index->waitUntilCurrent();
    // Blue Moon sorts before Blue Train, since M comes before T; the renamed title took its proper
    // place and was not put at the end.
    QCOMPARE(index->matches(list, u"blue"_s, 100),
             (QStringList{u"Blue Moon"_s, u"Blue Train"_s, u"Kind of Blue"_s}));
}

void NarrowingTest::followsNotakosOwnWrites() {
    int list = -1;
    auto index = titleIndex(&list);
    auto source = openSource(*m_dir, u"音楽コレクション"_s);
    QVERIFY(source->addNew());
    QVERIFY(source->setField(u"タイトル"_s, u"あおいブルース"_s));
    QVERIFY(source->update());
    // No requestUpdate() here, unlike after writes made beside the sources: a write through a
    // source has to reach the index by itself.
    index->waitUntilCurrent();
    // あ sorts before ブ, yet ブルー・ライト is first because it begins with the typed text.
    QCOMPARE(index->matches(list, u"ぶる"_s, 100),
             (QStringList{u"ブルー・ライト"_s, u"あおいブルース"_s}));
}

void NarrowingTest::manyValuesBetweenTwoNeighboursKeepTheOrder() {
    int list = -1;
    auto index = titleIndex(&list);
    // Each new value falls between "Blue Train" and the one added before it:
    // the gap between two numbers runs out and the list is renumbered.
    QStringList expected{u"Blue Train"_s};
    for (int i = 0; i < 40; ++i) {
        // Two titles share a letter, the second with an exclamation mark: z, z!, y, y! and so on
        // down to g! for i = 39. Each new letter lands right behind Blue Train.
        const QString title = u"Blue Train %1"_s.arg(QChar(u'z' - i / 2)) + QString(i % 2, u'!');
        addTitles({title});
        expected << title;
        // One pass per title. If all forty came in a single pass, they could be numbered together
        // and the gap would never run out.
        index->requestUpdate();
        index->waitUntilCurrent();
    }
    // Compares the UTF-8 bytes, as the database does in its binary order; QString's own comparison
    // goes by UTF-16 units.
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    QCOMPARE(index->matches(list, u"bluetrain"_s, 100), expected);
}

void NarrowingTest::aDamagedCacheIsBuiltAgainAndTheDatabaseGainsNothing() {
    const QString schema = m_dir->column(u"SELECT sql FROM sqlite_master ORDER BY name"_s);
    // The bad file is in place before the index is first opened, so the index meets it on opening
    // and has to start over.
    QFile damaged(Db::LookupCache::pathFor(m_dir->databasePath()));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    int list = -1;
    auto index = titleIndex(&list);
    QCOMPARE(index->matches(list, u"さとう"_s, 100), QStringList{u"ｻﾄｳﾐｻｷ"_s});
    // The schema is the same text as before, so what the index stores went to its own file and the
    // user's database got no table or trigger.
    QCOMPARE(m_dir->column(u"SELECT sql FROM sqlite_master ORDER BY name"_s), schema);
}

void NarrowingTest::comboOffersAndPutsThePickedValueExactly() {
    auto rowSource = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo1"_s);
    narrowTitles(combo, rowSource.get());
    // After the first key the test waits for the index, so the remaining keys are answered from
    // the full list of titles.
    QTest::keyClicks(combo.lineEdit(), u"b"_s);
    combo.lookupIndex()->waitUntilCurrent();
    QTest::keyClicks(combo.lineEdit(), u"lue"_s);
    QCOMPARE(combo.narrowedValues(),
             (QStringList{u"Blue Train"_s, u"blues"_s, u"ＢＬＵＥ"_s, u"Kind of Blue"_s}));
    QAbstractItemView *popup = combo.narrowing()->popup();
    QTRY_VERIFY(popup->isVisible());
    // No offer is chosen in advance; otherwise Enter would replace the typed text unasked.
    QVERIFY(!popup->currentIndex().isValid());
    // Down twice and Enter, as the user picks the third offer.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    // With nothing current, the first Down lands on the first offer, so the third Down reaches
    // ＢＬＵＥ.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    // The value is put as stored, in full-width letters, not as the typed blue. A search for the
    // exact title would otherwise miss it.
    QCOMPARE(combo.currentText(), u"ＢＬＵＥ"_s);
    QVERIFY(!popup->isVisible());
}

void NarrowingTest::comboKeepsTheTypedTextAndItsDropDown() {
    auto rowSource = openSource(*m_dir, u"音楽コレクション"_s);
    Db::LookupCombo combo(u"DBCombo1"_s);
    narrowTitles(combo, rowSource.get());
    typeInto(combo.lineEdit(), u"さ"_s);
    combo.lookupIndex()->waitUntilCurrent();
    typeInto(combo.lineEdit(), u"とう"_s);
    QCOMPARE(combo.narrowedValues(), QStringList{u"ｻﾄｳﾐｻｷ"_s});
    QTest::keyClick(combo.narrowing()->popup(), Qt::Key_Return); // nothing picked
    QCOMPARE(combo.currentText(), u"さとう"_s);
    // The drop-down button still lists every distinct value, the text kept.
    const int refreshes = rowSource->refreshCount();
    // Opening the drop-down reads the row source again, once, so its list is as fresh as the
    // table.
    combo.showPopup();
    QCOMPARE(rowSource->refreshCount(), refreshes + 1);
    // All eight distinct titles, not the single one that さとう narrows to: the offers and the
    // drop-down are separate lists.
    QCOMPARE(combo.count(), 8);
    QCOMPARE(combo.currentText(), u"さとう"_s);
    combo.hidePopup();
}

void NarrowingTest::tabLeavesTheComboWithTheOffersOpen() {
    auto rowSource = openSource(*m_dir, u"音楽コレクション"_s);
    QWidget window;
    // The one other field in the window, so Tab from the combo has nowhere else to go.
    auto *next = new QLineEdit(&window);
    next->move(0, 40);
    Db::LookupCombo *combo = focusedTitles(window, rowSource.get());
    QVERIFY(combo);
    QTest::keyClicks(combo->lineEdit(), u"blue"_s);
    QAbstractItemView *popup = combo->narrowing()->popup();
    QTRY_VERIFY(popup->isVisible());
    // The key goes to the popup, which takes the keys while it is open. It has to close and also
    // pass the Tab on, or the user would be held in the combo.
    QTest::keyClick(popup, Qt::Key_Tab);
    QTRY_VERIFY(next->hasFocus());
    QVERIFY(!popup->isVisible());
    QCOMPARE(combo->currentText(), u"blue"_s);
}

void NarrowingTest::aValueStoredWhileTypingIsOffered() {
    auto rowSource = openSource(*m_dir, u"音楽コレクション"_s);
    QWidget window;
    Db::LookupCombo *combo = focusedTitles(window, rowSource.get());
    QVERIFY(combo);
    QTest::keyClicks(combo->lineEdit(), u"green"_s);
    // No title contains green yet, so there are no offers at this point.
    QVERIFY(combo->narrowedValues().isEmpty());
    OtherProgram other(m_dir->databasePath());
    QVERIFY(other.run(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('Evergreen');"_s));
    combo->lookupIndex()->requestUpdate();
    combo->lookupIndex()->waitUntilCurrent();
    // No key is pressed after the insert: the combo must renew its offers when the index changes.
    // That may need the event loop, hence the retrying checks here and for the popup.
    QTRY_COMPARE(combo->narrowedValues(), QStringList{u"Evergreen"_s});
    QTRY_VERIFY(combo->narrowing()->popup()->isVisible());
    // The new offers appear beside the typed text and do not replace it.
    QCOMPARE(combo->currentText(), u"green"_s);
}

// Creates the application object that the combos, windows and key events above depend on.
QTEST_MAIN(NarrowingTest)
#include "tst_narrowing.moc"
