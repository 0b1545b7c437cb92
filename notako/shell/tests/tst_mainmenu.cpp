#include "notako/shell/backupcheck.h"
#include "notako/shell/cd_main.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/reportprogram.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/shell/twips.h"
#include "notako/testkit/testappdir.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_LINUX
#include <signal.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QStringList unloaded;

// Stands in for a working form that the main menu opens.
class WorkingForm : public Form {
    Q_OBJECT
public:
    explicit WorkingForm(const QString &name)
        : Form(name) {
        resize(100, 50);
    }

protected:
    // Runs as the form is unloaded and appends to the shared list, so the list keeps the closing
    // order as well as the names.
    void unloadHandler() override { unloaded << objectName(); }
};

void registerWorkingForms(const QStringList &names) {
    for (const QString &name : names) {
        // The factory holds its own copy of the name, since it is called when the form is first
        // shown, after the loop variable is gone.
        FormManager::instance().registerForm(name, [name] { return new WorkingForm(name); });
    }
}

// Returns null when there is no such child of that type, and puts the name in the log so that the
// failure can be traced to a control.
template <typename T> T *child(const QWidget *form, const QString &name) {
    T *found = form->findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

// The position is relative to the control's parent, which need not be the form itself.
QRect twipsOf(const QWidget *control) {
    const QRect r = control->geometry();
    return QRect(Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
                 Twips::fromPixels(r.height()));
}

// Within the rounding to whole pixels.
bool near(const QRect &actual, const QRect &twips) {
    // The difference must be less than one pixel. At 15 twips per pixel a height of 252 is 16.8
    // pixels, so a control 17 pixels high reads back as 255 and still passes.
    const auto close = [](int a, int b) { return qAbs(a - b) < Twips::PerPixel; };
    return close(actual.x(), twips.x()) && close(actual.y(), twips.y()) &&
           close(actual.width(), twips.width()) && close(actual.height(), twips.height());
}

// While it lives, the report programs started from here load the probe style
// of the install test (QT_STYLE_OVERRIDE and QT_PLUGIN_PATH are inherited).
class ProbedStart {
public:
    // Has to exist before the button is pressed, because a child process gets its environment when
    // it is started.
    ProbedStart() {
        qputenv("QT_PLUGIN_PATH", QByteArray(TEST_PROBE_PLUGIN_PATH));
        qputenv("QT_STYLE_OVERRIDE", "notakoprobe");
    }
    ~ProbedStart() {
        qunsetenv("QT_PLUGIN_PATH");
        qunsetenv("QT_STYLE_OVERRIDE");
        // Set by the test for each press, not by the constructor, but removed here so that no
        // later test inherits it.
        qunsetenv("NOTAKO_PROBE_REPORT");
    }
};

#ifdef Q_OS_LINUX
struct RunningCopy {
    pid_t pid;
    QString directory; // its working directory
};

// The running copies of program.
QList<RunningCopy> runningCopies(const QString &program) {
    // The exe links in /proc hold resolved paths, so the wanted path is resolved too. Otherwise a
    // link in the temporary directory's path would hide every match.
    const QString wanted = QFileInfo(program).canonicalFilePath();
    QList<RunningCopy> copies;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        const QString proc = u"/proc/"_s + pid;
        // Entries that are not processes have no exe link to match, and /proc/self leads to the
        // test program, so the names need not be filtered for numbers first.
        if (QFileInfo(proc + u"/exe"_s).symLinkTarget() == wanted)
            copies.append({pid_t(pid.toInt()), QFileInfo(proc + u"/cwd"_s).symLinkTarget()});
    }
    return copies;
}
#endif

} // namespace

class TestMainMenu : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first form is made, so that all the forms are built under the
    // application's own settings.
    void initTestCase() { Shell::setUpApplication(*qApp); }
    void init() {
        FormManager::instance().resetForTests();
        Shell::registerForms();
        // Cleared after the reset, so that a form closed by the reset does not count towards the
        // next test.
        unloaded.clear();
    }
    void cleanup() { FormManager::instance().resetForTests(); }

    void buttons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        // Name of the form the button opens. It is empty for 印刷 and 終了, whose effects have tests
        // of their own.
        QTest::addColumn<QString>("opens");
        QTest::newRow("Command1") << u"Command1"_s << u"音楽コレクション登録"_s
                                  << QRect(120, 0, 1932, 252) << u"CD_WRITE"_s;
        QTest::newRow("Command2") << u"Command2"_s
                                  << u"音楽コレクション表示／音楽コレクション修正 ／視聴日登録"_s
                                  << QRect(120, 360, 4692, 252) << u"CD_TOURO"_s;
        QTest::newRow("Command4") << u"Command4"_s << u"曲名検索"_s << QRect(120, 720, 1932, 252)
                                  << u"CD_SAKYO"_s;
        QTest::newRow("Command3") << u"Command3"_s << u"視聴ランキング表示"_s
                                  << QRect(120, 1080, 1932, 252) << u"CD_RUNKI"_s;
        QTest::newRow("Command6") << u"Command6"_s << u"印刷"_s << QRect(120, 1440, 1932, 252)
                                  << QString();
        QTest::newRow("Command5") << u"Command5"_s << u"終了"_s << QRect(2880, 1440, 1932, 252)
                                  << QString();
    }
    void buttons() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        QFETCH(QString, opens);
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        auto *button = child<QPushButton>(menu, name);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QVERIFY2(near(twipsOf(button), twips), qPrintable(name));
        // The controls lie below the menu bar, wholly inside the window.
        QVERIFY(menu->rect().contains(button->mapTo(menu, button->rect().bottomRight())));
        QVERIFY(button->y() + button->parentWidget()->y() >=
                child<QMenuBar>(menu, u"MenuBar"_s)->height());
        if (opens.isEmpty())
            return;
        // Not registered yet: nothing happens.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!FormManager::instance().isLoaded(opens));
        registerWorkingForms({opens});
        // The same button now works without the menu being rebuilt, so the form must be looked up
        // at the time of the click.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(FormManager::instance().isLoaded(opens));
        QCOMPARE(FormManager::instance().activeForm()->objectName(), opens);
    }

    void mainMenuWindow() {
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        QCOMPARE(menu->windowTitle(), u"ノタコ"_s);
        QVERIFY(!(menu->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!menu->windowIcon().isNull());
        // Rounds down to whole pixels. 1980 is exactly 132 pixels of 15 twips, so it stays 1980.
        // The other measures fall between pixels, such as 3168 at 211.2, and get a tolerance
        // instead.
        QCOMPARE(Twips::outerLeft(menu), 1980 - 1980 % 15);
        QVERIFY(qAbs(Twips::outerTop(menu) - 3168) < 15);
        QVERIFY(qAbs(Twips::outerWidth(menu) - 4932) < 15);
        QVERIFY(qAbs(Twips::outerHeight(menu) - 1812) < 15);

        auto *bar = child<QMenuBar>(menu, u"MenuBar"_s);
        QVERIFY(bar);
        const QList<QAction *> actions = bar->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->objectName(), u"HELP_PRN"_s);
        QCOMPARE(actions.at(0)->text(), u"ヘルプ（&H）"_s);
        QCOMPARE(actions.at(1)->objectName(), u"ON_VER"_s);
        QCOMPARE(actions.at(1)->text(), u"ﾊﾞｰｼﾞｮﾝ情報（&A）"_s);
        // After the two designed items, the restore from the backups.
        QCOMPARE(actions.at(2)->objectName(), u"ON_FUKUGEN"_s);
        QCOMPARE(actions.at(2)->text(), u"復元（&R）"_s);
        // None of the items opens a submenu: a click on the bar, or its access key, acts at once.
        for (QAction *action : actions)
            QVERIFY(!action->menu());
    }

    // A window manager's title bar may be taller than the designed heights
    // allowed for: a form with a menu bar then grows too, so that the
    // buttons of its bottom row are not cut off.
    void menuBarFormGrowsToShowItsBottomRow() {
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QMenuBar(&form);
        // A native menu bar would lie outside the window on some platforms and take no height from
        // the form, and that height is what is tested here.
        bar->setNativeMenuBar(false);
        bar->addAction(u"ヘルプ（&H）"_s);
        layout->setMenuBar(bar);
        auto *client = new QWidget(&form);
        layout->addWidget(client);
        auto *bottom = new QPushButton(u"終了"_s, client);
        Twips::place(bottom, 120, 900, 1932, 252);
        form.show();
        // The test means something only if the window has a frame, since it is the frame that
        // takes height away from the form.
        QVERIFY(!(form.frameGeometry().size() - form.geometry().size()).isNull());

        // Too short for the row at 900 + 252 twips once the frame is taken off.
        Twips::setOuterSize(&form, 3000, 1152);
        // Applies the new size to the children at once, instead of when the next layout event is
        // handled.
        layout->activate();
        QVERIFY(form.rect().contains(QRect(bottom->mapTo(&form, QPoint()), bottom->size())));
    }

    void accessKeys() {
        TestAppDir app;
        QVERIFY(app.isValid());
        // Copied after the program directory has been set up. QFile::copy does not overwrite, so
        // the check also fails if a help file is already there.
        QVERIFY(QFile::copy(QStringLiteral(HELP_SOURCE_PATH), ProcessValues::HelpFilePath));
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        // There is no focus widget to send a key to until the window is active.
        QTRY_VERIFY(menu->isActiveWindow());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(FormManager::instance().isLoaded(u"CD_VERSION"_s));
        // The version window has taken the activation, and the next access key belongs to the
        // menu.
        FormManager::instance().activate(u"CD_MAIN"_s);
        QTRY_VERIFY(menu->isActiveWindow());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
        // The help is requested by a posted event, so it appears some time after the key.
        QTRY_VERIFY(Help::window() && Help::window()->isVisible());
        Help::window()->close();
    }

    void tabOrderStartsAtCommand1() {
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        QTRY_VERIFY(menu->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(menu, u"Command1"_s));
        QStringList order;
        for (int i = 0; i < 6; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Follows the rows from top to bottom, not the numbers: Command4 stands above Command3.
        // The sixth Tab wraps round to the start.
        QCOMPARE(order, (QStringList{u"Command1"_s, u"Command2"_s, u"Command4"_s, u"Command3"_s,
                                     u"Command6"_s, u"Command5"_s}));
        QCOMPARE(QApplication::focusWidget()->objectName(), u"Command1"_s);
    }

    void exitUnloadsInOrder_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("終了") << false;
        QTest::newRow("close box") << true;
    }
    void exitUnloadsInOrder() {
        QFETCH(bool, closeBox);
        FormManager &manager = FormManager::instance();
        registerWorkingForms(CD_MAIN::workingForms());
        Form *menu = manager.show(u"CD_MAIN"_s);
        // The order of opening is the test's own. What is compared below is the order in which the
        // menu unloads the forms.
        for (const QString &name : {u"CD_RUNKI"_s, u"CD_WRITE"_s, u"CD_SAKYO"_s, u"CD_TOURO"_s})
            manager.show(name);
        manager.show(u"CD_VERSION"_s);
        if (closeBox)
            menu->close();
        else
            QTest::mouseClick(child<QPushButton>(menu, u"Command5"_s), Qt::LeftButton);
        QCOMPARE(unloaded, CD_MAIN::workingForms());
        QVERIFY(manager.loadedNames().isEmpty());
    }

    void programEndsWhenTheMenuCloses() {
        TestAppDir app;
        QVERIFY(app.isValid());
        registerWorkingForms(CD_MAIN::workingForms());
        QVERIFY(Startup::runIn(app.path()));
        // The backup's check and generation end before the folder goes.
        BackupCheck::finish();
        FormManager &manager = FormManager::instance();
        manager.show(u"CD_WRITE"_s);
        manager.show(u"CD_VERSION"_s);
        // Context of both timers: if the event loop ends first, a timer still pending is dropped
        // with this object and cannot fire in a later test.
        QObject guard;
        // Scheduled before exec() because the click must happen inside the running event loop. The
        // loop then returns 0 when the menu ends it and 1 when the second timer has to.
        QTimer::singleShot(0, &guard, [&] {
            QTest::mouseClick(child<QPushButton>(manager.form(u"CD_MAIN"_s), u"Command5"_s),
                              Qt::LeftButton);
            // Runs only if the click did not end the event loop.
            QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(1); });
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(manager.loadedNames().isEmpty());
    }

    void versionDialog() {
        FormManager &manager = FormManager::instance();
        Form *menu = manager.show(u"CD_MAIN"_s);
        QAction *onVer = menu->findChild<QAction *>(u"ON_VER"_s);
        // Returns at once, with the window still open, because the version window is not modal.
        onVer->trigger();
        Form *version = manager.form(u"CD_VERSION"_s);
        QVERIFY(version);
        QCOMPARE(version->windowTitle(), u"ソラミクのﾊﾞｰｼﾞｮﾝ情報"_s);
        const Qt::WindowFlags flags = version->windowFlags();
        QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!version->isModal());
        QVERIFY(qAbs(Twips::outerWidth(version) - 4164) < 15);
        QVERIFY(qAbs(Twips::outerHeight(version) - 912) < 15);

        auto *label = child<QLabel>(version, u"Label1"_s);
        QCOMPARE(label->text(), u"ノタコ　Ｖｅｒｓｉｏｎ　１．０５"_s);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(label->font().pointSizeF(), 10.2);
        // QFontInfo tells which font is really used, whereas font() would just repeat the one
        // asked for. The check therefore also needs that font to be installed.
        QCOMPARE(QFontInfo(label->font()).family(), u"IPAPMincho"_s);
        QVERIFY(near(twipsOf(label), QRect(600, 240, 3732, 252)));
        QVERIFY(near(twipsOf(child<QLabel>(version, u"Image1"_s)), QRect(120, 120, 384, 384)));
        QVERIFY(!child<QLabel>(version, u"Image1"_s)->pixmap().isNull());
        auto *ok = child<QPushButton>(version, u"Command1"_s);
        QCOMPARE(ok->text(), u"OK"_s);
        QVERIFY(near(twipsOf(ok), QRect(3360, 600, 732, 252)));

        // Flush above the menu, left edges aligned.
        QCOMPARE(version->frameGeometry().left(), menu->frameGeometry().left());
        // QRect::bottom() is the last row inside the rectangle, so one is added to reach the first
        // row below, where the menu must begin.
        QCOMPARE(version->frameGeometry().bottom() + 1, menu->frameGeometry().top());

        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!manager.isLoaded(u"CD_VERSION"_s));
        QVERIFY(manager.isLoaded(u"CD_MAIN"_s));
    }

    void versionDialogKeepsANegativeTopAndIsNotPlacedAgain() {
        FormManager &manager = FormManager::instance();
        Form *menu = manager.show(u"CD_MAIN"_s);
        // Leaves 450 twips above the menu for a window about 912 high, so its top must come out
        // near -462. It has to stay there and not be pushed down to the screen edge.
        Twips::moveOuter(menu, 300, 450);
        Form *version = manager.show(u"CD_VERSION"_s);
        QCOMPARE(Twips::outerTop(version), 450 - Twips::outerHeight(version));
        QVERIFY(version->frameGeometry().top() < 0);
        QCOMPARE(Twips::outerLeft(version), 300);

        Twips::moveOuter(menu, 1500, 3000);
        // The window is already loaded, so it is not placed again: its left edge stays at 300
        // although the menu is now at 1500.
        menu->findChild<QAction *>(u"ON_VER"_s)->trigger();
        QCOMPARE(Twips::outerLeft(version), 300);
        QVERIFY(version->frameGeometry().top() < 0);
    }

    void reportProgramMissing() {
        TestAppDir app;
        QVERIFY(app.isValid());
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        // Made before the click, since the box is shown and answered while mouseClick is running.
        // No report program has been put in the directory, so the message must name it.
        MessageBox::ScriptedAnswerer answerer;
        QTest::mouseClick(child<QPushButton>(menu, u"Command6"_s), Qt::LeftButton);
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().text,
                 u"ソラミクレポートが\r\n『"_s + ProcessValues::AppDir +
                     u"』\r\nディレクトリにインストールされていません。\r\n"
                     u"詳しくは、ヘルプを参照して下さい。"_s);
        QCOMPARE(answerer.shown().first().style, 48);
        QCOMPARE(answerer.shown().first().title, u"エラー"_s);
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
    }

    void reportProgramStartsOnEachPress() {
        // The real report program, copied beside NOTAKO as an install puts
        // it. A probe style loaded into it writes down the windows it shows
        // and ends it: its window on the database beside it proves that it
        // started as itself, without arguments (with any it would write a
        // report and show nothing).
        TestAppDir app;
        QVERIFY(app.isValid());
        const QString program = app.filePath(u"KUMORIN.exe"_s);
        QVERIFY(QFile::copy(QStringLiteral(TEST_KUMORIN_PATH), program));
        // Stays for both presses, so each started copy loads the probe.
        const ProbedStart probed;
#ifdef Q_OS_LINUX
        // Should the probe fail, the copies this test started are ended here.
        const auto endLeftovers = qScopeGuard([&] {
            for (const RunningCopy &copy : runningCopies(program))
                ::kill(copy.pid, SIGTERM);
        });
#endif
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        MessageBox::ScriptedAnswerer answerer;
        for (int press = 1; press <= 2; ++press) {
            // Each press gets its own file. The report of the first press can then not pass for
            // that of the second.
            const QString report = app.filePath(u"windows-%1.txt"_s.arg(press));
            qputenv("NOTAKO_PROBE_REPORT", report.toLocal8Bit());
            QTest::mouseClick(child<QPushButton>(menu, u"Command6"_s), Qt::LeftButton);
#ifdef Q_OS_LINUX
            // Started in AppDir.
            QList<RunningCopy> copies;
            // The list is assigned inside the condition, so the result of the poll that succeeded
            // is still there for the check of the working directory.
            QTRY_VERIFY_WITH_TIMEOUT(!(copies = runningCopies(program)).isEmpty(), 30000);
            // Both sides are resolved, because the temporary directory may itself be reached
            // through a link.
            QCOMPARE(QFileInfo(copies.constLast().directory).canonicalFilePath(),
                     QFileInfo(app.path()).canonicalFilePath());
#endif
            // Waits for content, not just for the file, which may exist before anything is
            // written. A new QFileInfo is made for each poll, as an existing one keeps its cached
            // size.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(report).size() > 0, 30000);
            QFile windows(report);
            QVERIFY(windows.open(QIODevice::ReadOnly));
            // The whole file is compared, so the report must consist of this one line: a second
            // window would fail the test.
            QCOMPARE(QString::fromUtf8(windows.readAll()),
                     u"kumorin::ReportWindow\tReportWindow\tソラミクレポート\n"_s);
        }
        QVERIFY(answerer.shown().isEmpty());
    }

    void reportProgramThatCannotStart() {
        TestAppDir app;
        QVERIFY(app.isValid());
        // A file of the right name exists, so the message about a missing program does not apply,
        // but the start itself fails: the content is no program and the permissions set below
        // allow no execution.
        QFile fake(app.filePath(u"KUMORIN.exe"_s));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a program");
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        MessageBox::ScriptedAnswerer answerer;
        QTest::mouseClick(child<QPushButton>(menu, u"Command6"_s), Qt::LeftButton);
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().text,
                 u"ソラミクレポートを起動出来ませんでした。\r\n『"_s + ReportProgram::path() +
                     u"』"_s);
        QCOMPARE(answerer.shown().first().style, 48);
        QVERIFY(FormManager::instance().isLoaded(u"CD_MAIN"_s));
    }

    void helpOpensTheFileAtItsContents_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("F1") << u"F1"_s;
        QTest::newRow("HELP_PRN") << u"HELP_PRN"_s;
        QTest::newRow("sendF1") << u"sendF1"_s;
    }
    void helpOpensTheFileAtItsContents() {
        QFETCH(QString, how);
        TestAppDir app;
        QVERIFY(app.isValid());
        QVERIFY(QFile::copy(QStringLiteral(HELP_SOURCE_PATH), ProcessValues::HelpFilePath));
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        QTRY_VERIFY(menu->isActiveWindow());
        MessageBox::ScriptedAnswerer answerer;
        if (how == u"F1"_s) {
            // Sent to the focused control, as a real key press would be, so the key has to find
            // its way from there to the help.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        } else {
            if (how == u"HELP_PRN"_s)
                menu->findChild<QAction *>(u"HELP_PRN"_s)->trigger();
            else
                Help::sendF1();
            // Posted, not handled while the button's handler still runs.
            QVERIFY(!Help::window() || !Help::window()->isVisible());
        }
        QTRY_VERIFY(Help::window() && Help::window()->isVisible());
        QTextBrowser *help = Help::window();
        // The source must be exactly the file's URL, without an anchor. With the cursor at 0 this
        // shows that the help opens at its beginning.
        QCOMPARE(help->source(),
                 QUrl::fromLocalFile(QFileInfo(ProcessValues::HelpFilePath).absoluteFilePath()));
        QVERIFY(help->toPlainText().startsWith(u"ノタコ ヘルプ"_s));
        QCOMPARE(help->textCursor().position(), 0);
        QVERIFY(answerer.shown().isEmpty());
        help->close();
        // The window is removed some time after it closes. Waiting for that keeps it from being
        // taken for the window of the next row.
        QTRY_VERIFY(!Help::window());
    }

    void helpFileCoversEveryWindow() {
        QFile file(QStringLiteral(HELP_SOURCE_PATH));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (const char *name :
             {"CD_MAIN", "CD_WRITE", "CD_KYOKU", "CD_TOURO", "CD_PRINT", "CD_PRKYO", "CD_PRDAY",
              "CD_SAKYO", "CD_CICYO", "CD_RUNKI", "CD_VERSION"})
            QVERIFY2(html.contains(u"id=\""_s + QLatin1StringView(name) + u'"'), name);
    }

    void missingHelpFileIsReported() {
        TestAppDir app;
        QVERIFY(app.isValid());
        Form *menu = FormManager::instance().show(u"CD_MAIN"_s);
        QTRY_VERIFY(menu->isActiveWindow());
        MessageBox::ScriptedAnswerer answerer;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        // Checked without waiting, so the missing file must be reported while the key press is
        // being handled.
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().text, u"ヘルプファイルが見つかりません。\r\n『"_s +
                                                    ProcessValues::HelpFilePath + u"』"_s);
        QVERIFY(!Help::window());
    }
};

// Creates the application object before the tests run. The moc output below covers both Q_OBJECT
// classes defined in this source file.
QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
