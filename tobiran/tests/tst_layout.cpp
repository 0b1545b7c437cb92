// What the two windows look like: controls, captions, fonts, sizes, placing and tab order.
#include "fixture.h"
#include "fonts.h"
#include "rform1.h"
#include "rform3.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tobiran;

namespace {

// Any name other than RForm1 gives the settings window, so a misspelt form in a data row ends up
// there rather than failing here.
std::unique_ptr<QWidget> makeWindow(const QString &form) {
    if (form == u"RForm1")
        return std::make_unique<RForm1>();
    return std::make_unique<RForm3>();
}

} // namespace

// The checks build fresh windows and compare them with expected values, largely held in _data
// functions where a row stands for one control or one window. Controls are looked up by object
// name, so the names set in the window constructors are part of what is tested.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the rest; controls() relies on the substitution when it expects IPAGothic
    // behind the Japanese family name.
    void initTestCase() { installFontSubstitutes(); }

    void controls_data();
    void controls();
    void windows_data();
    void windows();
    void passwordBoxesShowStars();
    void tabOrder_data();
    void tabOrder();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void namedForScreenReaders_data();
    void namedForScreenReaders();
};

void TestLayout::controls_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<qreal>("pointSize");

    // Pixels at 15 twips each; a point size of 0 is the form's own font.
    QTest::newRow("RForm1 Label2")
        << u"RForm1"_s << u"Label2"_s << u"ﾊﾟｽﾜｰﾄﾞ"_s << QRect(16, 8, 57, 17) << 9.0;
    QTest::newRow("RForm1 Text2") << u"RForm1"_s << u"Text2"_s << u""_s << QRect(8, 24, 185, 18)
                                  << 9.0;
    QTest::newRow("RForm1 Print_Report")
        << u"RForm1"_s << u"Print_Report"_s << u"スタート"_s << QRect(32, 56, 145, 25) << 9.0;
    QTest::newRow("RForm1 Command2")
        << u"RForm1"_s << u"Command2"_s << u"設定"_s << QRect(32, 88, 145, 17) << 7.8;
    QTest::newRow("RForm1 Command1")
        << u"RForm1"_s << u"Command1"_s << u"終了"_s << QRect(32, 112, 145, 17) << 9.0;
    QTest::newRow("RForm3 Label2")
        << u"RForm3"_s << u"Label2"_s << u"ﾊﾟｽﾜｰﾄﾞ"_s << QRect(8, 8, 57, 17) << 0.0;
    // Worked from the constructor's twips: 1920 / 15 = 128, 120 / 15 = 8, 2772 / 15 = 184.8 and
    // 264 / 15 = 17.6, the last two rounded to 185 and 18.
    QTest::newRow("RForm3 Text2") << u"RForm3"_s << u"Text2"_s << u""_s << QRect(128, 8, 185, 18)
                                  << 0.0;
    QTest::newRow("RForm3 Command5")
        << u"RForm3"_s << u"Command5"_s << u"登録"_s << QRect(328, 8, 97, 17) << 0.0;
    QTest::newRow("RForm3 Label1")
        << u"RForm3"_s << u"Label1"_s << u"ﾌｧｲﾙ名(ﾊﾟｽを含む):"_s << QRect(8, 32, 121, 17) << 9.0;
    QTest::newRow("RForm3 OutputFileName")
        << u"RForm3"_s << u"OutputFileName"_s << u""_s << QRect(128, 32, 297, 19) << 9.0;
    QTest::newRow("RForm3 Command3")
        << u"RForm3"_s << u"Command3"_s << u"選択"_s << QRect(128, 56, 97, 17) << 0.0;
    QTest::newRow("RForm3 Command1")
        << u"RForm3"_s << u"Command1"_s << u"終了"_s << QRect(328, 56, 97, 17) << 9.0;
}

void TestLayout::controls() {
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(qreal, pointSize);

    RForm1 main;
    RForm3 settings;
    // One branch needs the cast because pointers to two sibling classes have no common type for
    // the conditional operator.
    QWidget *window = form == u"RForm1" ? static_cast<QWidget *>(&main) : &settings;
    QWidget *widget = control(window, name);
    // control() gives null for a name that is not a direct child, which has to stop the row before
    // the pointer is used.
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    if (auto *box = qobject_cast<QLineEdit *>(widget))
        QVERIFY(box->text().isEmpty());
    if (pointSize > 0) {
        QCOMPARE(widget->font().family(), u"ＭＳ ゴシック"_s);
        QCOMPARE(widget->font().pointSizeF(), pointSize);
        // RForm1's own font is bold, as windows() checks, so a control that merely inherited it
        // would fail here.
        QVERIFY(!widget->font().bold());
        // QFont keeps the family asked for, while QFontInfo tells the one really used; this needs
        // IPAGothic on the machine.
        QCOMPARE(QFontInfo(widget->font()).family(), u"IPAGothic"_s);
    } else {
        // These rows name no size because the control must simply have taken over the window's
        // font.
        QCOMPARE(widget->font(), window->font());
    }
}

void TestLayout::windows_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");

    QTest::newRow("RForm1") << u"RForm1"_s << u"トビラン"_s << QSize(202, 138);
    // From 6504 x 1224 twips in the constructor: 433.6 and 81.6 pixels, rounded.
    QTest::newRow("RForm3") << u"RForm3"_s << u"設定"_s << QSize(434, 82);
}

void TestLayout::windows() {
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(QSize, size);

    std::unique_ptr<QWidget> window = makeWindow(form);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Lets events queued by showing the window run before its size and place are measured.
    QCoreApplication::processEvents();

    QCOMPARE(window->objectName(), form);
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(window->isWindow());
    QVERIFY(!window->parentWidget());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));

    // The outer size includes the frame, and the whole window is centred on the screen.
    QCOMPARE(window->frameGeometry().size(), size);
    // Fixed: no window manager offers to maximise it.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(window->geometry().contains(window->childrenRect().translated(window->pos())));
    const QRect screen = window->screen()->geometry();
    // On a screen of 1920 x 1080, RForm1 belongs at (1920 - 202) / 2 = 859 and (1080 - 138) / 2 =
    // 471.
    QCOMPARE(window->frameGeometry().topLeft(),
             QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));

    if (form == u"RForm1") {
        QCOMPARE(window->font().family(), u"ＭＳ ゴシック"_s);
        QCOMPARE(window->font().pointSizeF(), 8.4);
        QVERIFY(window->font().bold());
    }
    // Deletion waits for the event loop here; when a check above fails and returns early, the
    // unique_ptr deletes the window itself.
    window.release()->deleteLater();
}

void TestLayout::passwordBoxesShowStars() {
    RForm1 main;
    RForm3 settings;
    for (QWidget *form : {static_cast<QWidget *>(&main), static_cast<QWidget *>(&settings)}) {
        auto *box = control<QLineEdit>(form, u"Text2"_s);
        // Key events are sent instead of setting the text, so the box's own input handling is
        // tested: the text keeps its case while one star per letter is displayed.
        QTest::keyClicks(box, u"aB1"_s);
        QCOMPARE(box->text(), u"aB1"_s);
        QCOMPARE(box->displayText(), u"***"_s);
    }
    QCOMPARE(control<QLineEdit>(&settings, u"OutputFileName"_s)->echoMode(), QLineEdit::Normal);
}

void TestLayout::tabOrder_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("RForm1") << u"RForm1"_s
                            << QStringList{u"Text2"_s, u"Print_Report"_s, u"Command2"_s,
                                           u"Command1"_s, u"Text2"_s};
    QTest::newRow("RForm3") << u"RForm3"_s
                            << QStringList{u"Text2"_s,    u"Command5"_s,       u"Command3"_s,
                                           u"Command1"_s, u"OutputFileName"_s, u"Text2"_s};
}

// The expected list starts and ends with the same control, so it also proves that the chain
// closes. RForm1 has four stops and five names, which makes four presses of Tab.
void TestLayout::tabOrder() {
    QFETCH(QString, form);
    QFETCH(QStringList, order);

    std::unique_ptr<QWidget> window = makeWindow(form);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // The initial focus counts as the first stop. focusWidget() is null while no widget of the
    // application has the focus, hence the wait above.
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, order);
    // Shift+Tab goes the same way back.
    QStringList back{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Prepended, so the backward walk reads forwards: Text2, Command1, Command2, Print_Report,
        // Text2 on RForm1 turns into the expected order.
        back.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(back, order);
}

// Return and Enter on a focused button press it, as Space does: "終了" closes.
void TestLayout::returnPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const QString &form : {u"RForm1"_s, u"RForm3"_s}) {
        QTest::addRow("%s, Return", qPrintable(form)) << form << int(Qt::Key_Return) << 0;
        // Key_Enter is the key on the number pad and so comes with KeypadModifier.
        QTest::addRow("%s, Enter", qPrintable(form))
            << form << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

void TestLayout::returnPressesTheFocusedButton() {
    QFETCH(QString, form);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // The window destroys itself on closing, so the unique_ptr must give it up or it would be
    // deleted twice; the QPointer turns null when that happens.
    QPointer<QWidget> window = makeWindow(form).release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *exit = control<QPushButton>(window, u"Command1"_s);
    exit->setFocus();
    QTest::keyClick(exit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Closing only schedules the deletion, so this keeps the event loop running until the pointer
    // is null.
    QTRY_VERIFY(!window);
}

// Each box is named after the label beside it; no control of either window
// goes without a name.
void TestLayout::namedForScreenReaders_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("RForm1 password") << u"RForm1"_s << u"Text2"_s << u"ﾊﾟｽﾜｰﾄﾞ"_s;
    QTest::newRow("RForm3 password") << u"RForm3"_s << u"Text2"_s << u"ﾊﾟｽﾜｰﾄﾞ"_s;
    QTest::newRow("RForm3 file") << u"RForm3"_s << u"OutputFileName"_s << u"ﾌｧｲﾙ名(ﾊﾟｽを含む):"_s;
}

void TestLayout::namedForScreenReaders() {
    QFETCH(QString, form);
    QFETCH(QString, box);
    QFETCH(QString, name);
    std::unique_ptr<QWidget> window = makeWindow(form);
    const auto nameOf = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(nameOf(control(window.get(), box)), name);
    // Beyond the exact name of the one box, the boxes and buttons of the window need just some
    // name. Labels are passed over by role.
    for (QWidget *child : window->findChildren<QWidget *>()) {
        const QAccessible::Role role = QAccessible::queryAccessibleInterface(child)->role();
        if (role == QAccessible::EditableText || role == QAccessible::PushButton)
            QVERIFY2(!nameOf(child).isEmpty(), qPrintable(child->objectName()));
    }
}

// Widgets need a QApplication, which this main creates; the guiless one would not do.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
