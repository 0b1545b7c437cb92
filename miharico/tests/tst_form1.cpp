/*
 * Drives the real window with simulated clicks and keys and reads the answers back from the
 * palettes of its labels. Before a test function or data row runs, init makes a temporary Wine
 * prefix and points WINEPREFIX at it, so a press on Command1 ends in a search of that folder.
 * Tests lay out files first, then press, then compare 21 colours in label order. One test passes
 * its own source to the constructor instead and watches the window while a check is still running.
 */
#include "fixture.h"
#include "form1.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace miharico;

namespace {

// These are given as red, green, blue, the reverse of the constants in form1.h: Blue is (0, 0,
// 255) here and 0x00FF0000 there.
const QColor Black(0, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
// Both folders are relative to the prefix and end in a slash, so a file name can be appended
// directly.
const QString SystemDir = u"drive_c/windows/system32/"_s;
// The mixed case differs from the upper-case folder names that libraryPaths builds, so a DAO file
// placed here is found through the match that ignores case.
const QString DaoDir = u"drive_c/Program Files/Common Files/Microsoft Shared/DAO/"_s;

QColor textColour(const QWidget *widget) {
    return widget->palette().color(QPalette::WindowText);
}

// A label that cannot be found gives an invalid QColor, which equals none of the three colours, so
// the comparison fails instead of a null pointer being read.
QList<QColor> nameColours(const Form1 &form) {
    QList<QColor> colours;
    for (int index = 0; index < LibraryCount; ++index) {
        const auto *label = form.findChild<QLabel *>(u"Label1(%1)"_s.arg(index));
        colours << (label ? textColour(label) : QColor());
    }
    return colours;
}

void pressCheck(Form1 &form) {
    QTest::mouseClick(form.findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
}

// Describes the window after a complete check: the listed indexes are blue and the rest red, with
// no black left.
QList<QColor> expectedColours(const QList<int> &blue) {
    QList<QColor> colours;
    for (int index = 0; index < LibraryCount; ++index)
        colours << (blue.contains(index) ? Blue : Red);
    return colours;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name.
class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void window();
    void coloursFollowPrefix_data();
    void coloursFollowPrefix();
    void everyPressChecksAgain_data();
    void everyPressChecksAgain();
    void missingPrefixShowsAllRed();
    void eachNameColouredAsItsTestRuns();
    void exitClosesTheWindow();
    void returnPressesTheFocusedButton();
    void everyControlIsNamed();

private:
    QTemporaryDir *m_tmp = nullptr;
    QString m_prefix;
};

// The empty drive_c makes the folder a usable prefix, so red names in a test come from absent
// files and not from an absent drive. A failed QVERIFY here keeps the test itself from running.
void TestForm1::init() {
    m_tmp = new QTemporaryDir;
    QVERIFY(m_tmp->isValid());
    m_prefix = m_tmp->filePath(u"wine"_s);
    QVERIFY(fixture::makeDir(m_prefix + u"/drive_c"_s));
    qputenv("WINEPREFIX", m_prefix.toUtf8());
}

// Runs after a failed test as well. Deleting the QTemporaryDir removes the files laid out in it,
// so the next row starts with an empty prefix.
void TestForm1::cleanup() {
    qunsetenv("WINEPREFIX");
    delete m_tmp;
    m_tmp = nullptr;
}

void TestForm1::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twipsGeometry");

    const QStringList left = {u"CTL3D32.DLL"_s,  u"MFC40.DLL"_s,    u"MFC40LOC.DLL"_s,
                              u"MSVCRT20.DLL"_s, u"MSVCRT40.DLL"_s, u"OLEPRO32.DLL"_s,
                              u"VB40032.DLL"_s,  u"VB4JP32.DLL"_s};
    for (int i = 0; i < left.size(); ++i) {
        // The two sizes differ in twips but land on the same pixels: 1815 / 15 is 121 and 1812 /
        // 15 is 120.8, rounded to 121; likewise 255 and 252 both give 17.
        const int size = i < 7 ? 1815 : 1812;
        QTest::addRow("Label1(%d)", i) << u"Label1(%1)"_s.arg(i) << left.at(i)
                                       << QRect(360, 120 + 240 * i, size, i < 7 ? 255 : 252);
    }
    // The regular step of 240 twips would put this name at 2040. It sits one step lower, at 2280,
    // which leaves room for Line1 at 2160.
    QTest::newRow("Label1(8)") << u"Label1(8)"_s << u"DAO3032.DLL"_s << QRect(360, 2280, 1812, 252);
    QTest::newRow("Label1(9)") << u"Label1(9)"_s << u"GRDKRN32.DLL"_s
                               << QRect(360, 2520, 1812, 252);
    const QStringList right = {u"MSJINT32.DLL"_s, u"MSJT3032.DLL"_s, u"MSJTER32.DLL"_s,
                               u"MSRD2X32.DLL"_s, u"MSWNG300.DLL"_s, u"ODBCJI32.DLL"_s,
                               u"ODBCJT32.DLL"_s, u"ODBCTL32.DLL"_s, u"VBAJET32.DLL"_s,
                               u"VBAR2232.DLL"_s, u"VBDB32.DLL"_s};
    // Continues the numbering at 10 while the rows start again at the top: i = 10 is Label1(20) at
    // 120 + 2400 = 2520, level with Label1(9).
    for (int i = 0; i < right.size(); ++i)
        QTest::addRow("Label1(%d)", i + 10)
            << u"Label1(%1)"_s.arg(i + 10) << right.at(i) << QRect(2280, 120 + 240 * i, 1812, 252);
    QTest::newRow("Label2") << u"Label2"_s << u"青：ＤＬＬ有り"_s << QRect(360, 2880, 1935, 255);
    QTest::newRow("Label3") << u"Label3"_s << u"赤：ＤＬＬ無し"_s << QRect(360, 3120, 2055, 255);
    QTest::newRow("Command1") << u"Command1"_s << u"チェック開始"_s << QRect(480, 3480, 1215, 375);
    QTest::newRow("Command2") << u"Command2"_s << u"終了"_s << QRect(2160, 3480, 1215, 375);
    // The caption is empty because controls() reads no text from a widget that is neither label
    // nor button. The height of 15 twips is one pixel.
    QTest::newRow("Line1") << u"Line1"_s << QString() << QRect(360, 2160, 1440, 15);
}

void TestForm1::controls() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twipsGeometry);

    Form1 form;
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    // Divides in floating point without calling twips(), so an error in that helper would show up
    // here as a difference. A width of 1812 becomes 120.8 and then 121.
    const QRect expected(qRound(twipsGeometry.x() / 15.0), qRound(twipsGeometry.y() / 15.0),
                         qRound(twipsGeometry.width() / 15.0),
                         qRound(twipsGeometry.height() / 15.0));
    QCOMPARE(control->geometry(), expected);
    // Line1 is the row that reaches the last branch, where the green background is compared
    // instead of a caption.
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    else if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), caption);
    else
        QCOMPARE(control->palette().color(QPalette::Window), QColor(0, 255, 0));

    // The legend has its colours without any press of Command1, unlike the library names, which
    // start black.
    if (name == u"Label2"_s)
        QCOMPARE(textColour(control), Blue);
    else if (name == u"Label3"_s)
        QCOMPARE(textColour(control), Red);
}

void TestForm1::window() {
    Form1 form;
    QCOMPARE(form.objectName(), u"Form1"_s);
    QCOMPARE(form.windowTitle(), u"ミハリコ"_s);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(form.size(), QSize(257, 263));
    QCOMPARE(form.minimumSize(), form.maximumSize()); // no window manager maximises it

    // Focus is known to the application only while one of its windows is active, so the focus and
    // Tab checks below must wait for activation.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(164, 116));
    auto *command1 = form.findChild<QPushButton *>(u"Command1"_s);
    auto *command2 = form.findChild<QPushButton *>(u"Command2"_s);
    QCOMPARE(QApplication::focusWidget(), command1);
    QTest::keyClick(command1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), command2);
    // With two buttons in the chain, Tab from the second wraps to the first, and Shift+Tab from
    // the first wraps back to the second.
    QTest::keyClick(command2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), command1);
    QTest::keyClick(command1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), command2);
}

void TestForm1::coloursFollowPrefix_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QList<int>>("blue");

    QStringList all;
    // Index 8 goes to the DAO folder and the other names to the system directory, the same split
    // that libraryPaths makes.
    for (const QString &name : libraryFileNames())
        all << (name == u"DAO3032.DLL"_s ? DaoDir : SystemDir) + name;
    QList<int> everyIndex;
    for (int index = 0; index < LibraryCount; ++index)
        everyIndex << index;

    QTest::newRow("nothing installed") << QStringList{} << QStringList{} << QList<int>{};
    QTest::newRow("everything installed") << all << QStringList{} << everyIndex;
    // The two ends of the list, 0 and 20, would expose a loop that starts late or stops early.
    QTest::newRow("first and last")
        << QStringList{SystemDir + u"CTL3D32.DLL"_s, SystemDir + u"VBDB32.DLL"_s} << QStringList{}
        << QList<int>{0, 20};
    QTest::newRow("stored in other case")
        << QStringList{u"drive_c/Windows/System32/mfc40loc.dll"_s,
                       u"drive_c/PROGRAM FILES/common files/MICROSOFT SHARED/dao/Dao3032.dll"_s}
        << QStringList{} << QList<int>{2, 8};
    // Index 8 is tested in the DAO folder alone, so a copy in the system directory must leave it
    // red.
    QTest::newRow("DAO in the system directory only")
        << QStringList{SystemDir + u"DAO3032.DLL"_s} << QStringList{} << QList<int>{};
    QTest::newRow("DAO in another program folder")
        << QStringList{u"drive_c/Program Files (x86)/Common Files/Microsoft Shared/DAO/"
                       u"DAO3032.DLL"_s}
        << QStringList{} << QList<int>{};
    // Three near misses: one folder too high, the drive root, and the DAO folder for a library
    // other than index 8.
    QTest::newRow("library outside the system directory")
        << QStringList{u"drive_c/windows/GRDKRN32.DLL"_s, u"drive_c/MSJT3032.DLL"_s,
                       DaoDir + u"VBDB32.DLL"_s}
        << QStringList{} << QList<int>{};
    // These paths do resolve inside the prefix, but wineFileExists then requires an ordinary file,
    // so both names stay red.
    QTest::newRow("directory bearing a name")
        << QStringList{} << QStringList{SystemDir + u"OLEPRO32.DLL"_s, DaoDir + u"DAO3032.DLL"_s}
        << QList<int>{};
}

void TestForm1::coloursFollowPrefix() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(QList<int>, blue);

    for (const QString &file : files)
        QVERIFY(fixture::makeFile(m_prefix + u'/' + file));
    for (const QString &dir : dirs)
        QVERIFY(fixture::makeDir(m_prefix + u'/' + dir));

    Form1 form;
    form.show();
    // All names are still black here, which shows that building and showing the window does not
    // start a check.
    QCOMPARE(nameColours(form), QList<QColor>(LibraryCount, Black));
    pressCheck(form);
    QCOMPARE(nameColours(form), expectedColours(blue));
}

// The index must be the position of the file's name in libraryFileNames(), since it selects the
// one label expected to change.
void TestForm1::everyPressChecksAgain_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("installed"); // installed between the presses, else removed

    QTest::newRow("installed") << SystemDir + u"MSJTER32.DLL"_s << 12 << true;
    QTest::newRow("DAO installed") << DaoDir + u"DAO3032.DLL"_s << 8 << true;
    QTest::newRow("removed") << SystemDir + u"VB40032.DLL"_s << 6 << false;
}

void TestForm1::everyPressChecksAgain() {
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(bool, installed);

    const QString path = m_prefix + u'/' + file;
    // The "removed" row needs its file in place before the first press; the other rows start
    // without theirs.
    if (!installed)
        QVERIFY(fixture::makeFile(path));
    Form1 form;
    form.show();
    pressCheck(form);
    QCOMPARE(nameColours(form), expectedColours(installed ? QList<int>{} : QList<int>{index}));

    // Changes the disk while the same window stays open, so the second press passes only if the
    // files are tested again and no earlier result is kept.
    QVERIFY(installed ? fixture::makeFile(path) : QFile::remove(path));
    pressCheck(form);
    QCOMPARE(nameColours(form), expectedColours(installed ? QList<int>{index} : QList<int>{}));
}

void TestForm1::missingPrefixShowsAllRed() {
    // This file lies in the prefix that init made. It must not turn its name blue, because
    // WINEPREFIX is moved to a folder that does not exist before the press.
    QVERIFY(fixture::makeFile(m_prefix + u'/' + SystemDir + u"CTL3D32.DLL"_s));
    qputenv("WINEPREFIX", m_tmp->filePath(u"no-such-prefix"_s).toUtf8());
    Form1 form;
    form.show();
    pressCheck(form);
    QCOMPARE(nameColours(form), QList<QColor>(LibraryCount, Red));
}

// Each name takes its colour right after its own test, and a second press
// recolours the names one by one without clearing them first.
void TestForm1::eachNameColouredAsItsTestRuns() {
    const QString system = u"C:\\WINDOWS\\SYSTEM"_s;
    QStringList asked;
    QList<QList<QColor>> seen;
    int run = 0;
    // The source has to exist before the form that takes it, so the path test reaches the form
    // through this pointer. It is null until the form is built, and no path may be tested before
    // then.
    Form1 *formPtr = nullptr;
    auto source = [&] {
        // Counts calls of the source, one for each check, so run is 1 during the first press and 2
        // during the second.
        ++run;
        return SystemDirectory{system, [&](const QString &path) {
                                   // The number of paths asked so far gives the label index in
                                   // either run: the 22nd path finds 21 entries in the list, and
                                   // 21 % 21 is 0.
                                   const int index = int(asked.size() % LibraryCount);
                                   asked << path;
                                   // Taken before the answer is returned, so the snapshot shows
                                   // the results of the earlier tests but not of this one.
                                   seen << nameColours(*formPtr);
                                   // Run 1 finds the even indexes and run 2 the odd ones, so each
                                   // name changes colour on the second press. Index 3 gives false
                                   // == true, missing, in run 1 and false == false, found, in run
                                   // 2.
                                   return (index % 2 == 0) == (run == 1);
                               }};
    };
    Form1 form(source);
    formPtr = &form;
    form.show();

    pressCheck(form);
    pressCheck(form);

    const QStringList paths = libraryPaths(system);
    QCOMPARE(asked, paths + paths);
    QList<int> even, odd;
    for (int index = 0; index < LibraryCount; ++index)
        (index % 2 == 0 ? even : odd) << index;
    const QList<QColor> first = expectedColours(even);
    const QList<QColor> second = expectedColours(odd);
    for (int index = 0; index < LibraryCount; ++index) {
        // Names before index have their new colour and the rest are untouched. At index 2 that is
        // blue, red and then 19 black.
        const QList<QColor> beforeFirst =
            first.mid(0, index) + QList<QColor>(LibraryCount - index, Black);
        QCOMPARE(seen.at(index), beforeFirst);
        // In the second run the untouched names keep the first run's colours. At index 2 that is
        // red and blue from the new run, then blue, red and so on from the old one.
        const QList<QColor> beforeSecond = second.mid(0, index) + first.mid(index);
        QCOMPARE(seen.at(LibraryCount + index), beforeSecond);
    }
    QCOMPARE(nameColours(form), second);
}

void TestForm1::exitClosesTheWindow() {
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QPushButton *>(u"Command2"_s), Qt::LeftButton);
    QVERIFY(!form.isVisible());
}

// Return on the focused button presses it, as Space does.
void TestForm1::returnPressesTheFocusedButton() {
    // MFC40.DLL is index 1, so a blue name there and nowhere else proves that the key press ran a
    // check.
    QVERIFY(fixture::makeFile(m_prefix + u"/"_s + SystemDir + u"mfc40.dll"_s));
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(nameColours(form), expectedColours({1}));
    auto *exit = form.findChild<QPushButton *>(u"Command2"_s);
    exit->setFocus();
    // The keypad's Enter has a key code of its own, distinct from Key_Return, so it is tried
    // separately here on the exit button.
    QTest::keyClick(exit, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!form.isVisible());
}

// What a screen reader hears: the window's only controls, its two buttons,
// are named by their captions; the rest (names, legend, rule) take no focus.
void TestForm1::everyControlIsNamed() {
    Form1 form;
    int buttons = 0;
    for (QWidget *child : form.findChildren<QWidget *>()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(child);
        if (iface->role() == QAccessible::PushButton) {
            ++buttons;
            QCOMPARE(iface->text(QAccessible::Name), child->property("text").toString());
        } else {
            // The object name is passed along so that a failure tells which widget in the loop
            // accepts focus.
            QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
        }
    }
    // Without this count the loop would also pass for a window whose buttons were absent or had
    // another role.
    QCOMPARE(buttons, 2);
}

// Creates the QApplication that widgets need before it runs the tests.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
