// Japanese reaches the album entry form through an input method: the reading
// is composed in the box, then the chosen text is committed. What is committed
// is stored like typed text; a composition that is never committed is not.
#include "albumfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextCharFormat>

using namespace Qt::StringLiterals;

namespace {
const QString Write = u"CD_WRITE"_s;

// The reading grows in the box as the user types it, underlined, not yet text.
void compose(QWidget *target, const QString &reading) {
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    // Sends one event per character: "かぜ" arrives as "か", then "かぜ". An empty reading sends
    // nothing, which suits rows that commit without composing.
    for (qsizetype length = 1; length <= reading.size(); ++length) {
        const QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::TextFormat, 0, int(length), underlined},
            {QInputMethodEvent::Cursor, int(length), 1, QVariant()},
        };
        // Carries preedit text but no commit string, so the box shows the reading without making
        // it part of its text.
        QInputMethodEvent preedit(reading.left(length), attributes);
        QApplication::sendEvent(target, &preedit);
    }
}

// The event has an empty preedit, so it also ends any composition in progress. replaceFrom counts
// from the cursor: after "kaze", -4 and 4 replace all four letters. An empty text with 0 and 0
// just drops the composition.
void commit(QWidget *target, const QString &text, int replaceFrom, int replaceLength) {
    QInputMethodEvent event;
    event.setCommitString(text, replaceFrom, replaceLength);
    QApplication::sendEvent(target, &event);
}
} // namespace

// Each data row runs the same course on a new fixture: type with keys, perhaps select all,
// compose, commit, save, then compare one column of the album the form added by itself.
class InputMethodTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<AlbumFixture>(); }
    void cleanup() { m_f.reset(); }

    void committedTextIsStored_data();
    void committedTextIsStored();

private:
    std::unique_ptr<AlbumFixture> m_f;
};

void InputMethodTest::committedTextIsStored_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed"); // with keys, before the input method
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("committed");
    // Typed text that the commit replaces, counted back from the cursor.
    QTest::addColumn<int>("replaceFrom");
    QTest::addColumn<int>("replaceLength");
    QTest::addColumn<QString>("stored");

    QTest::newRow("title") << u"Text1"_s << u"タイトル"_s << QString() << false << u"かぜのうた"_s
                           << u"風の歌"_s << 0 << 0 << u"風の歌"_s;
    QTest::newRow("title after typed text") << u"Text1"_s << u"タイトル"_s << u"Best "_s << false
                                            << u"かぜ"_s << u"風"_s << 0 << 0 << u"Best 風"_s;
    QTest::newRow("title over a selection") << u"Text1"_s << u"タイトル"_s << u"old"_s << true
                                            << u"かぜ"_s << u"風"_s << 0 << 0 << u"風"_s;
    QTest::newRow("title, typed letters converted")
        << u"Text1"_s << u"タイトル"_s << u"kaze"_s << false << QString() << u"風"_s << -4 << 4
        << u"風"_s;
    // An empty commit stands for giving up: "かぜ" vanishes and only the typed "A" is stored.
    QTest::newRow("title, composition cancelled") << u"Text1"_s << u"タイトル"_s << u"A"_s << false
                                                  << u"かぜ"_s << QString() << 0 << 0 << u"A"_s;
    QTest::newRow("artist combo") << u"DBCombo2"_s << u"アーティスト名"_s << QString() << false
                                  << u"かぜのがくだん"_s << u"風の楽団"_s << 0 << 0
                                  << u"風の楽団"_s;
    QTest::newRow("remarks") << u"Text6"_s << u"備考"_s << u"memo "_s << false << u"いちぎょうめ"_s
                             << u"一行目"_s << 0 << 0 << u"memo 一行目"_s;
}

void InputMethodTest::committedTextIsStored() {
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(bool, selectAll);
    QFETCH(QString, reading);
    QFETCH(QString, committed);
    QFETCH(int, replaceFrom);
    QFETCH(int, replaceLength);
    QFETCH(QString, stored);

    m_f->show(Write);
    QWidget *target = m_f->child<QWidget>(Write, box);
    QVERIFY(target);
    // An editable combo takes its text through its inner line edit, so focus, keys and input
    // method events must go there.
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
    auto *plain = qobject_cast<QPlainTextEdit *>(target);
    // A plain text edit receives mouse clicks on its viewport, while keys and input method events
    // go to the widget itself.
    QTest::mouseClick(plain ? plain->viewport() : target, Qt::LeftButton);
    QVERIFY(target->hasFocus());
    // Events sent directly arrive even without this attribute, but a real input method would not
    // serve the box, so it is checked separately.
    QVERIFY(target->testAttribute(Qt::WA_InputMethodEnabled));

    QTest::keyClicks(target, typed);
    if (selectAll)
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    compose(target, reading);
    commit(target, committed, replaceFrom, replaceLength);
    m_f->click(Write, u"SSCommand8"_s);

    QVERIFY(m_f->answers->shown().isEmpty());
    // Reads a single value without a WHERE, which works because the catalogue started empty and
    // holds just the one album.
    QCOMPARE(m_f->dir->scalar(u"SELECT %1 FROM 音楽コレクション"_s.arg(column)), stored);
}

QTEST_MAIN(InputMethodTest)
#include "tst_inputmethod.moc"
