/*
 * Checks the order in which the form manager loads, activates and unloads forms, and how message
 * boxes fit in between. Small forms write each handler call to one shared journal, and a test
 * takes the entries after a step and compares them. Some tests answer boxes through a
 * ScriptedAnswerer, others press a button in a real box. Focus changes arrive late from the window
 * system, so those tests wait for them before they judge the journal.
 */
#include "notako/core/datasource.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/shellforms.h"
#include "notako/testkit/testappdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// What every handler of the test forms did, in order ("load A", "activate A"...).
QStringList journal;

// Journals its three handlers under its object name, so that one list shows the order across
// several forms.
class TestForm : public Form {
    Q_OBJECT
public:
    explicit TestForm(const QString &name)
        : Form(name) {
        resize(200, 100);
    }
    // Called after the "unload" entry is written, so whatever it unloads in turn is journaled
    // behind it.
    std::function<void()> onUnload;

protected:
    void loadHandler() override { journal << u"load "_s + objectName(); }
    void activateHandler() override { journal << u"activate "_s + objectName(); }
    void unloadHandler() override {
        journal << u"unload "_s + objectName();
        if (onUnload)
            onUnload();
    }
};

void registerTestForm(const QString &name) {
    // The name is captured by value because the factory is called later, once for each load.
    FormManager::instance().registerForm(name, [name] { return new TestForm(name); });
}

// Empties the journal as it returns it, so each comparison covers just the steps since the last
// call.
QStringList take() {
    QStringList taken = journal;
    journal.clear();
    return taken;
}

} // namespace

class TestFormManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Shell::setUpApplication(*qApp); }
    void init() {
        FormManager::instance().resetForTests();
        registerTestForm(u"A"_s);
        registerTestForm(u"B"_s);
        // Cleared last, so nothing the reset may have journaled reaches the test.
        journal.clear();
    }
    void cleanup() { FormManager::instance().resetForTests(); }

    void showLoadsOnceAndReshowRestores() {
        FormManager &manager = FormManager::instance();
        Form *a = manager.show(u"A"_s);
        QVERIFY(a);
        QCOMPARE(a->objectName(), u"A"_s);
        QVERIFY(a->isVisible());
        // initTestCase() sets an application icon, which Qt gives to a window that has none of its
        // own.
        QVERIFY(!a->windowIcon().isNull());
        QCOMPARE(take(), (QStringList{u"load A"_s, u"activate A"_s}));
        QCOMPARE(manager.formAs<TestForm>(u"A"_s), a);

        a->showMinimized();
        QVERIFY(a->isMinimized());
        QCOMPARE(manager.show(u"A"_s), a);
        QVERIFY(!a->isMinimized());
        // Restoring the window may journal another activation, so the check rules out a second
        // load and nothing more.
        QVERIFY(take().filter(u"load"_s).isEmpty());
    }

    void unknownOrNotLoadedNamesDoNothing() {
        FormManager &manager = FormManager::instance();
        // An unknown name gives a null form; unloading a form that is not loaded, or was never
        // registered, is silently ignored.
        QVERIFY(!manager.show(u"CD_NOTHING"_s));
        manager.unload(u"A"_s);
        manager.unload(u"CD_NOTHING"_s);
        QVERIFY(take().isEmpty());
        QVERIFY(manager.loadedNames().isEmpty());
    }

    void unloadDestroysAndTheNextShowLoadsAfresh() {
        FormManager &manager = FormManager::instance();
        QPointer<Form> first = manager.show(u"A"_s);
        // Marks this instance, so that a later form without the mark must be a new object.
        first->setProperty("state", 7);
        manager.unload(u"A"_s);
        QVERIFY(!manager.isLoaded(u"A"_s));
        QVERIFY(!first->isVisible());
        // The form is deleted through a deferred delete, so it is hidden but still alive until
        // here. No event loop runs around a test function, so the event has to be sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        Form *second = manager.show(u"A"_s);
        QVERIFY(!second->property("state").isValid());
        QCOMPARE(take(), (QStringList{u"load A"_s, u"activate A"_s, u"unload A"_s, u"load A"_s,
                                      u"activate A"_s}));
    }

    void closeBoxUnloadsAndUnloadIsNotReentrant() {
        FormManager &manager = FormManager::instance();
        auto *a = static_cast<TestForm *>(manager.show(u"A"_s));
        manager.show(u"B"_s);
        // Like the main menu: its unload handler unloads itself and another form.
        a->onUnload = [&manager] {
            // A is already unloading at this point, so the call must do nothing; otherwise "unload
            // A" would appear twice.
            manager.unload(u"A"_s);
            manager.unload(u"B"_s);
        };
        take();
        // close() returns false because the form refuses the close event: the manager's unloading
        // takes it away instead.
        QVERIFY(!a->close());
        QCOMPARE(take(), (QStringList{u"unload A"_s, u"unload B"_s}));
        QVERIFY(manager.loadedNames().isEmpty());
    }

    void activationFollowsSwitchesBetweenForms() {
        FormManager &manager = FormManager::instance();
        Form *a = manager.show(u"A"_s);
        Form *b = manager.show(u"B"_s);
        // show() activates the form before it returns, without waiting for the window system.
        QCOMPARE(take(), (QStringList{u"load A"_s, u"activate A"_s, u"load B"_s, u"activate B"_s}));
        QTRY_COMPARE(QGuiApplication::focusWindow(), b->windowHandle());
        // The focus that arrives afterwards belongs to the form already active, so it must not
        // journal a second "activate B".
        QVERIFY(take().isEmpty());

        manager.activate(u"A"_s);
        QCOMPARE(take(), QStringList{u"activate A"_s});
        QTRY_COMPARE(QGuiApplication::focusWindow(), a->windowHandle());
        // Activating the form that is already active runs no handler.
        manager.activate(u"A"_s);
        QVERIFY(take().isEmpty());

        // A switch made in the window system, not through the manager.
        b->windowHandle()->requestActivate();
        // The macro evaluates its argument again on each try, so it reads the journal itself;
        // take() would empty it on the first try.
        QTRY_COMPARE(journal, QStringList{u"activate B"_s});
    }

    void closingAMessageBoxActivatesNothing() {
        FormManager &manager = FormManager::instance();
        manager.show(u"A"_s);
        Form *b = manager.show(u"B"_s);
        QTRY_COMPARE(QGuiApplication::focusWindow(), b->windowHandle());
        take();

        bool sawBox = false;
        // Queued before show(), which blocks until the box is answered; the timer fires inside the
        // box's own event loop.
        QTimer::singleShot(0, b, [&sawBox] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *box = QApplication::activeModalWidget();
            // The key is pressed only once the box has the focus, so the focus change to the box
            // has happened before it closes.
            QTRY_COMPARE(QGuiApplication::focusWindow(), box->windowHandle());
            sawBox = true;
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(MessageBox::show(u"一行目\r\n二行目"_s, MessageBox::ExclamationOk),
                 MessageBox::Answer::Ok);
        QVERIFY(sawBox);
        // The window system hands the focus back to the form (offscreen it
        // does not by itself): that is no change of the active form.
        b->windowHandle()->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), b->windowHandle());
        // Delivers events still under way, since an activation journaled late would otherwise
        // escape the check.
        QCoreApplication::processEvents();
        QVERIFY(take().isEmpty());
        // The same for coming back from another program.
        QWindow other;
        other.show();
        other.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &other);
        other.hide();
        b->windowHandle()->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), b->windowHandle());
        QCoreApplication::processEvents();
        QVERIFY(take().isEmpty());
    }

    void unloadingTheActiveFormLetsTheNextOneActivate() {
        FormManager &manager = FormManager::instance();
        Form *a = manager.show(u"A"_s);
        manager.show(u"B"_s);
        take();
        manager.unload(u"B"_s);
        // Unloading B does not itself activate A: no "activate A" appears until A's window gets
        // the focus.
        QCOMPARE(take(), QStringList{u"unload B"_s});
        // A is the active form again once the window system says so.
        a->windowHandle()->requestActivate();
        QTRY_COMPARE(journal, QStringList{u"activate A"_s});
    }

    // The row starts as 古い and 新しい is set but not saved. The unload handler reads the database
    // itself, so it sees 新しい only if the manager saved the edit before calling it.
    void pendingEditsAreWrittenBeforeTheUnloadHandler() {
        TestAppDir app;
        QVERIFY(app.isValid());
        app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('古い')"_s);
        FormManager &manager = FormManager::instance();
        auto *a = static_cast<TestForm *>(manager.show(u"A"_s));
        auto *source = new Db::DataSource(u"Data1"_s, a);
        source->setDatabaseName(app.databasePath());
        source->setRecordSource(u"音楽コレクション"_s);
        QVERIFY(source->refresh().ok());
        QVERIFY(source->setField(u"タイトル"_s, u"新しい"_s).ok());
        QString seenByHandler;
        a->onUnload = [&] {
            seenByHandler = app.scalar(u"SELECT タイトル FROM 音楽コレクション"_s);
        };
        // Catches any box, so a failed save shows up in the check below and does not block the
        // test.
        MessageBox::ScriptedAnswerer answerer;
        manager.unload(u"A"_s);
        QCOMPARE(seenByHandler, u"新しい"_s);
        QVERIFY(answerer.shown().isEmpty());
    }

    void failedPendingEditsAreReported_data() {
        QTest::addColumn<bool>("closeAnyway");
        QTest::newRow("No keeps the form and the typing") << false;
        QTest::newRow("Yes closes without them") << true;
    }

    // Unloading with an edit that cannot be saved asks one question. Yes runs the unload handler
    // and drops the edit; No leaves the form loaded, its handler not run and the typed value still
    // in the source.
    void failedPendingEditsAreReported() {
        QFETCH(bool, closeAnyway);
        TestAppDir app;
        QVERIFY(app.isValid());
        app.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('古い')"_s);
        FormManager &manager = FormManager::instance();
        Form *a = manager.show(u"A"_s);
        auto *source = new Db::DataSource(u"Data1"_s, a);
        source->setDatabaseName(app.databasePath());
        source->setRecordSource(u"音楽コレクション"_s);
        QVERIFY(source->refresh().ok());
        QVERIFY(source->setField(u"タイトル"_s, u"新しい"_s).ok());
        // Takes the row away from under the pending edit, so saving it must fail.
        app.exec(u"DELETE FROM 音楽コレクション"_s);

        MessageBox::ScriptedAnswerer answerer;
        answerer.queue(closeAnyway ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        manager.unload(u"A"_s);
        QCOMPARE(answerer.shown().size(), 1);
        QVERIFY(answerer.shown().first().text.startsWith(u"変更を保存出来ませんでした。\r\n"_s));
        QVERIFY(answerer.shown().first().text.endsWith(u"保存せずに閉じますか？"_s));
        QCOMPARE(answerer.shown().first().style, 36);
        QCOMPARE(manager.isLoaded(u"A"_s), !closeAnyway);
        QCOMPARE(take().contains(u"unload A"_s), closeAnyway);
        if (!closeAnyway) {
            QCOMPARE(source->value(u"タイトル"_s).value().toString(), u"新しい"_s);
            source->restoreBoundControls(); // the user cancels the typing
            // Forgets the first question, so the last check sees only boxes from the second
            // unload, which has nothing left to save.
            answerer.clear();
            manager.unload(u"A"_s);
            QVERIFY(!manager.isLoaded(u"A"_s));
            QVERIFY(answerer.shown().isEmpty());
        }
    }

    void messageBoxSeamKeepsTheExactText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        // An empty title is recorded as the application's title, the one actually used.
        QTest::newRow("CR alone") << u"一\r二"_s << 0 << QString() << u"ノタコ"_s;
        QTest::newRow("CR LF") << u"一\r\n『C:』\r\n三"_s << 48 << u"エラー"_s << u"エラー"_s;
        QTest::newRow("question") << u"データを削除しますか？"_s << 36 << u"選択表示"_s
                                  << u"選択表示"_s;
    }
    void messageBoxSeamKeepsTheExactText() {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        MessageBox::ScriptedAnswerer answerer;
        // A queued answer is returned as it stands, whatever the style: even the OK boxes of the
        // first two rows answer Yes.
        answerer.queue(MessageBox::Answer::Yes);
        QCOMPARE(MessageBox::show(text, style, title), MessageBox::Answer::Yes);
        // Unscripted: OK for OK boxes, No for questions.
        QCOMPARE(MessageBox::show(text, style, title),
                 style == 36 ? MessageBox::Answer::No : MessageBox::Answer::Ok);
        QCOMPARE(answerer.shown().size(), 2);
        QCOMPARE(answerer.shown().first().text, text);
        QCOMPARE(answerer.shown().first().style, style);
        QCOMPARE(answerer.shown().first().title, shownTitle);
    }

    void realBoxShowsEachBreakAsANewLine_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("plain") << 0 << int(QMessageBox::NoIcon) << QStringList{u"OK"_s} << u"OK"_s
                               << int(MessageBox::Answer::Ok);
        QTest::newRow("exclamation") << 48 << int(QMessageBox::Warning) << QStringList{u"OK"_s}
                                     << u"OK"_s << int(MessageBox::Answer::Ok);
        // The button names are listed in sorted order, to match the sorted list the test collects.
        QTest::newRow("question yes")
            << 36 << int(QMessageBox::Question) << QStringList{u"No"_s, u"Yes"_s} << u"Yes"_s
            << int(MessageBox::Answer::Yes);
        QTest::newRow("question no")
            << 36 << int(QMessageBox::Question) << QStringList{u"No"_s, u"Yes"_s} << u"No"_s
            << int(MessageBox::Answer::No);
    }
    void realBoxShowsEachBreakAsANewLine() {
        QFETCH(int, style);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, press);
        QFETCH(int, answer);
        QString text, title;
        // No icon has this value. Starting from 0, which is NoIcon, would let the plain row pass
        // without a box having been read.
        int shownIcon = -1;
        QStringList shownButtons;
        // The box is read while it is open, from its own event loop, because it has closed by the
        // time show() returns.
        QTimer::singleShot(0, qApp, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            text = box->text();
            title = box->windowTitle();
            shownIcon = box->icon();
            // Buttons are known by object name and not by caption, since setUpApplication() may
            // have installed Japanese texts for Qt.
            for (QAbstractButton *button : box->buttons())
                shownButtons << button->objectName();
            shownButtons.sort();
            QTest::mouseClick(box->findChild<QAbstractButton *>(press), Qt::LeftButton);
        });
        QCOMPARE(int(MessageBox::show(u"一\r二\r\n三"_s, style)), answer);
        // CR LF counts as one break: turning both characters into new lines would leave an empty
        // line between 二 and 三.
        QCOMPARE(text, u"一\n二\n三"_s);
        QCOMPARE(title, u"ノタコ"_s);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(shownButtons, buttons);
    }
};

// Supplies main() with a QApplication, which the forms need. The moc output is included below
// because the Q_OBJECT classes are declared in a .cpp file.
QTEST_MAIN(TestFormManager)
#include "tst_formmanager.moc"
