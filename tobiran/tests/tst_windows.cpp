// Both windows driven as the owner drives them: password, settings, choice and start.
#include "filedialog.h"
#include "fixture.h"
#include "fonts.h"
#include "launcherpassword.h"
#include "messagebox.h"
#include "passwordwork.h"
#include "rform1.h"
#include "rform3.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tobiran;

namespace {

const QString wrongPassword = u"パスワードが違います。"_s;
// The carriage return is part of the expected text, so a different line break fails the
// comparison.
const QString firstUseWarning = u"パスワードを忘れると二度と「設定」が使用出来なくなるので、\r"
                                u"十分に注意して下さい！！！"_s;

// Password work runs off the GUI thread under a wait cursor: waits until it has finished.
bool settle() {
    // Returns at once when no work is under way, and false if the cursor is still there after 30
    // seconds. The event loop runs meanwhile, which lets the result of the work reach the window.
    return QTest::qWaitFor([] { return !QApplication::overrideCursor(); }, 30000);
}

// Counts the paint events a window receives.
class PaintCounter : public QObject {
public:
    // The watched window becomes the parent, so the counter is deleted along with it and callers
    // need not free it.
    explicit PaintCounter(QWidget *window)
        : QObject(window) {
        window->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        // The base class lets the event through, so the window still paints itself.
        return QObject::eventFilter(watched, event);
    }
};

// A timeout is not reported here; the checks that follow in the caller have to notice it.
void clickAndSettle(QPushButton *button) {
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

} // namespace

// Drives real windows against settings kept in a sandbox. Messages are collected in m_shown
// instead of being displayed, and a runner set by the test stands in for the file dialog's exec().
// Each test opens the main window itself, after storing whatever settings it needs to start from,
// and reaches the settings window through it.
class TestWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstUse();
    void startRefused_data();
    void startRefused();
    void settingsRefusedWithWrongPassword();
    void registerTakesEffectAtOnce();
    void emptyPasswordCanBeRegistered();
    void failedRegistrationIsReported();
    void registrationMessageFollowsWhatWasStored_data();
    void registrationMessageFollowsWhatWasStored();
    void clearTextFromEarlierInstall();
    void settingsAlreadyOpenIsBroughtForward();

    void chooseDialogIsSetUp();
    void chooseAcceptsPresetNameThenStartFails();
    void chooseCancelledStoresNothing();
    void chooseThenCloseKeepsPassword();

    void startFailureIsReported_data();
    void startFailureIsReported();
    void startRunsProgramAndCloses_data();
    void startRunsProgramAndCloses();
    void exitButtons();
    void closeBoxLeavesSettingsOpen();

    void checksRunOffTheGuiThread_data();
    void checksRunOffTheGuiThread();
    void closingDuringCheckStartsNothing();
    void fileDialogLeavesNoTrace_data();
    void fileDialogLeavesNoTrace();
    void megabyteValues();
    void damagedProgramValueIsReported();

private:
    RForm1 *openMain();
    RForm3 *openSettingsWith(const QString &typed);
    void trigger(const QString &how);
    QString helperCopy();

    SettingsSandbox m_sandbox;
    std::unique_ptr<RForm1> m_main;
    // The messages in the order they came. Tests clear the list midway, so an index counts from
    // the last clear() and not from the start of the test.
    QList<ShownMessage> m_shown;
};

void TestWindows::initTestCase() {
    QVERIFY(m_sandbox.isValid());
    installFontSubstitutes();
    // Installed once for the whole class. It returns straight away, so no message box waits for a
    // click.
    setMessageAnswerer([this](const ShownMessage &message) { m_shown.append(message); });
}

void TestWindows::init() {
    m_sandbox.reset();
    m_shown.clear();
    // The default is a cancelled dialog. A test that wants anything else sets its own runner after
    // this.
    setFileDialogRunner([](QFileDialog &) { return int(QDialog::Rejected); });
}

// Some runners hold references to locals of the test that has just ended, so the runner is dropped
// here. Sending the deferred deletions gets rid of windows queued for deletion before the next
// test starts.
void TestWindows::cleanup() {
    m_main.reset();
    setFileDialogRunner({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives nullptr when the window does not appear in time, which is why callers wrap it in QVERIFY.
// The window stays owned by m_main and lives until cleanup().
RForm1 *TestWindows::openMain() {
    m_main = std::make_unique<RForm1>();
    m_main->show();
    if (!QTest::qWaitForWindowExposed(m_main.get()))
        return nullptr;
    return m_main.get();
}

// Types into the main password box and presses "設定"; the settings window when it opened.
RForm3 *TestWindows::openSettingsWith(const QString &typed) {
    auto *box = control<QLineEdit>(m_main.get(), u"Text2"_s);
    box->setText(typed);
    clickAndSettle(control<QPushButton>(m_main.get(), u"Command2"_s));
    // Whatever settings window exists is returned, including one opened earlier. Null therefore
    // proves a refusal only if none was open before; otherwise the messages have to be checked.
    return m_main->settingsWindow();
}

// Starts from the main window by the button, Return or the keypad's Enter.
void TestWindows::trigger(const QString &how) {
    // The keys go to the password box, not to the button. Any word other than "click" and "return"
    // means the keypad's Enter.
    auto *box = control<QLineEdit>(m_main.get(), u"Text2"_s);
    if (how == u"click")
        QTest::mouseClick(control<QPushButton>(m_main.get(), u"Print_Report"_s), Qt::LeftButton);
    else if (how == u"return")
        QTest::keyClick(box, Qt::Key_Return);
    else
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    settle();
}

// The marker helper, copied to a folder whose name needs no shell to survive.
QString TestWindows::helperCopy() {
    // The folder and file names contain blanks and Japanese. The tests look for a marker named
    // after this copy plus ".started", so the path returned here also tells where to look. An
    // empty string means the copy could not be made.
    const QString dir = m_sandbox.path() + u"/起動 テスト"_s;
    const QString path = dir + u"/helper prog"_s;
    if (!QDir().mkpath(dir) || !QFile::copy(QStringLiteral(TOBIRAN_MARKER_HELPER), path))
        return {};
    return path;
}

// With no password registered the two buttons differ: the start refuses whatever is typed, while
// the settings open after a warning.
void TestWindows::firstUse() {
    QVERIFY(openMain());
    auto *box = control<QLineEdit>(m_main.get(), u"Text2"_s);

    box->setText(u"anything"_s);
    trigger(u"click"_s);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).title, u"TOBIRAN"_s);
    QCOMPARE(m_shown.at(0).text, wrongPassword);
    QCOMPARE(m_shown.at(0).style, int(StyleOk));
    QVERIFY(m_main->isVisible());
    QCOMPARE(box->text(), u"anything"_s);

    RForm3 *settings = openSettingsWith(u"anything"_s);
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown.at(1).title, u"TOBIRAN"_s);
    QCOMPARE(m_shown.at(1).text, firstUseWarning);
    QCOMPARE(m_shown.at(1).style, int(StyleExclamation));
    QVERIFY(settings);
    QVERIFY(settings->isVisible());
    QVERIFY(m_main->isVisible());
    // Opening the settings registers nothing: the value reads "ERROR" here and not as a hash.
    QCOMPARE(SettingsSandbox::storedPassword(), u"ERROR"_s);
}

// Three ways to start times three near misses of "Secret1" make nine rows.
void TestWindows::startRefused_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    for (const char *how : {"click", "return", "enter"}) {
        QTest::addRow("%s, letter case", how) << QString::fromLatin1(how) << u"secret1"_s;
        QTest::addRow("%s, empty", how) << QString::fromLatin1(how) << u""_s;
        QTest::addRow("%s, trailing blank", how) << QString::fromLatin1(how) << u"Secret1 "_s;
    }
}

void TestWindows::startRefused() {
    QFETCH(QString, how);
    QFETCH(QString, typed);
    const QString helper = helperCopy();
    QVERIFY(!helper.isEmpty());
    QVERIFY(registerPassword(u"Secret1"_s));
    // A program that can really be started is stored, so only the password stands in the way.
    QVERIFY(writeSetting(programValueName(), helper));

    QVERIFY(openMain());
    // The settings are opened first, with the right password, to show below that a refused start
    // leaves both windows as they were.
    QVERIFY(openSettingsWith(u"Secret1"_s));
    control<QLineEdit>(m_main.get(), u"Text2"_s)->setText(typed);
    trigger(how);

    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).text, wrongPassword);
    QCOMPARE(m_shown.at(0).style, int(StyleOk));
    QVERIFY(m_main->isVisible());
    QVERIFY(m_main->settingsWindow() && m_main->settingsWindow()->isVisible());
    QCOMPARE(control<QLineEdit>(m_main.get(), u"Text2"_s)->text(), typed);
    // The message has already come by now, so a start would have been decided before this check.
    QVERIFY(!QFile::exists(helper + u".started"_s));
}

void TestWindows::settingsRefusedWithWrongPassword() {
    QVERIFY(registerPassword(u"Secret1"_s));
    QVERIFY(openMain());
    // No settings window exists yet, so the null result does show the refusal.
    QVERIFY(!openSettingsWith(u"SECRET1"_s));
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).text, wrongPassword);
    QCOMPARE(m_shown.at(0).style, int(StyleOk));
    QVERIFY(openSettingsWith(u"Secret1"_s));
    // Still one message: once a password is registered, the settings open without the first-use
    // warning.
    QCOMPARE(m_shown.size(), 1);
}

// A new user's road: set a password and a program, be refused, then start it.
void TestWindows::registerTakesEffectAtOnce() {
    const QString helper = helperCopy();
    setFileDialogRunner([&helper](QFileDialog &dialog) {
        dialog.selectFile(helper);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs, and result() then holds its outcome without
        // exec().
        static_cast<QDialog &>(dialog).accept();
        return dialog.result();
    });
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QVERIFY(settings);
    QTest::mouseClick(control<QPushButton>(settings, u"Command3"_s), Qt::LeftButton);
    // The choice is stored as soon as the dialog is accepted, before any password is registered.
    QCOMPARE(SettingsSandbox::storedProgram(), helper);
    // Drops the first-use warning, so that the list can be checked for being empty after the
    // registration.
    m_shown.clear();

    // The characters are sent as key events and not with setText(), so they take the path of real
    // typing. Key_unknown serves because only the text matters.
    auto *newPassword = control<QLineEdit>(settings, u"Text2"_s);
    for (const QChar c : u"新しい鍵"_s)
        QTest::sendKeyEvent(QTest::Click, newPassword, Qt::Key_unknown, QString(c), Qt::NoModifier);
    clickAndSettle(control<QPushButton>(settings, u"Command5"_s));
    QVERIFY(newPassword->text().isEmpty());
    QVERIFY(m_shown.isEmpty());
    QVERIFY(SettingsSandbox::storedPassword().startsWith(u"$argon2id$"_s));
    QVERIFY(!SettingsSandbox::fileContents().contains(u"新しい鍵"_s.toUtf8()));

    // A wrong password is refused, by the settings and by the start...
    openSettingsWith(u"古い鍵"_s);
    // The settings window is still open, so the attempt above is judged by its message. That one
    // and this refused start make the two messages expected next.
    trigger(u"click"_s);
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown.at(0).text, wrongPassword);
    QCOMPARE(m_shown.at(1).text, wrongPassword);

    // ...and the new one is in force at once, with no warning.
    QCOMPARE(openSettingsWith(u"新しい鍵"_s), settings);
    trigger(u"click"_s);
    QCOMPARE(m_shown.size(), 2);
    QVERIFY(!m_main->isVisible());
    // The program runs as a process of its own and may write its marker after the window has
    // closed, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(helper + u".started"_s), 30000);
}

// A registered empty password must count as a password: it opens without the warning, it starts
// the program, and a single blank is refused.
void TestWindows::emptyPasswordCanBeRegistered() {
    const QString helper = helperCopy();
    QVERIFY(writeSetting(programValueName(), helper));
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QVERIFY(settings);
    clickAndSettle(control<QPushButton>(settings, u"Command5"_s));
    QVERIFY(SettingsSandbox::storedPassword().startsWith(u"$argon2id$"_s));
    settings->close();
    // The window goes away through the event loop. Without this wait the next openSettingsWith()
    // could return the old window.
    QTRY_VERIFY(!m_main->settingsWindow());
    m_shown.clear();

    QVERIFY(openSettingsWith({}));
    QVERIFY(m_shown.isEmpty());
    // The settings window is open from the step before, so the refusal shows in the message and
    // not in the return value.
    openSettingsWith(u" "_s);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).text, wrongPassword);
    m_shown.clear();

    control<QLineEdit>(m_main.get(), u"Text2"_s)->clear();
    trigger(u"return"_s);
    QVERIFY(m_shown.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(helper + u".started"_s), 30000);
}

void TestWindows::failedRegistrationIsReported() {
    // A folder where the settings file should be: nothing can be stored, even by root.
    QVERIFY(QDir().mkpath(tobiran::settingsLocation()));
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QVERIFY(settings);
    m_shown.clear();

    auto *newPassword = control<QLineEdit>(settings, u"Text2"_s);
    newPassword->setText(u"pw"_s);
    clickAndSettle(control<QPushButton>(settings, u"Command5"_s));
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).text, u"パスワードを登録できませんでした。"_s);
    QCOMPARE(m_shown.at(0).style, int(StyleExclamation));
    // The typed password stays in the box after a failure, whereas a success empties it.
    QCOMPARE(newPassword->text(), u"pw"_s);
}

// The column "stored" tells whether the registration should succeed: unreadable contents are
// overwritten, a symbolic link is refused.
void TestWindows::registrationMessageFollowsWhatWasStored_data() {
    QTest::addColumn<QString>("fileIs");
    QTest::addColumn<bool>("stored");
    QTest::newRow("text that is not settings") << u"text"_s << true;
    QTest::newRow("random bytes") << u"bytes"_s << true;
    QTest::newRow("a symbolic link") << u"link"_s << false;
}

void TestWindows::registrationMessageFollowsWhatWasStored() {
    QFETCH(QString, fileIs);
    QFETCH(bool, stored);
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QVERIFY(settings);
    m_shown.clear();

    // The file is put in place only after the settings window has opened, so the registration is
    // the step that meets it.
    const QString path = tobiran::settingsLocation();
    const QString target = m_sandbox.path() + u"/elsewhere.txt"_s;
    // The folder may not exist yet, since nothing has been stored in this test.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // For the bytes the length is given because they include zeros, at which the conversion would
    // stop. The literal spells out 9 bytes and the tenth is its terminator.
    QVERIFY(SettingsSandbox::writeFile(fileIs == u"link" ? target : path,
                                       fileIs == u"bytes"
                                           ? QByteArray("\xff\xfe\x00\x01[\x80=\n\x00", 10)
                                           : QByteArray("Notes of the week\nnothing = here [\n")));
    if (fileIs == u"link")
        QVERIFY(QFile::link(target, path));

    auto *newPassword = control<QLineEdit>(settings, u"Text2"_s);
    newPassword->setText(u"pw"_s);
    clickAndSettle(control<QPushButton>(settings, u"Command5"_s));
    if (stored) {
        QVERIFY(m_shown.isEmpty());
        QVERIFY(newPassword->text().isEmpty());
        // Asks the stored file directly, so an emptied box alone does not count as success.
        QCOMPARE(checkPassword(u"pw"_s), PasswordCheck::Match);
    } else {
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).text, u"パスワードを登録できませんでした。"_s);
        QCOMPARE(m_shown.at(0).style, int(StyleExclamation));
        QCOMPARE(newPassword->text(), u"pw"_s);
        QVERIFY(checkPassword(u"pw"_s) != PasswordCheck::Match);
    }
}

// A password stored as plain text still works. A wrong attempt leaves it untouched, and the first
// right one replaces it with a hash of the same password.
void TestWindows::clearTextFromEarlierInstall() {
    QVERIFY(writeSetting(passwordValueName(), u"legacy"_s));
    QVERIFY(openMain());
    QVERIFY(!openSettingsWith(u"Legacy"_s));
    QCOMPARE(SettingsSandbox::storedPassword(), u"legacy"_s);

    RForm3 *settings = openSettingsWith(u"legacy"_s);
    QVERIFY(settings);
    // The one message is the refusal of "Legacy"; the right password adds none.
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(SettingsSandbox::storedPassword().startsWith(u"$argon2id$"_s));
    QVERIFY(!SettingsSandbox::fileContents().contains("legacy"));

    control<QLineEdit>(settings, u"Text2"_s)->setText(u"fresh"_s);
    clickAndSettle(control<QPushButton>(settings, u"Command5"_s));
    settings->close();
    QTRY_VERIFY(!m_main->settingsWindow());
    m_shown.clear();
    // The window was closed and the list cleared, so null and one message both belong to this
    // attempt. The old password must have stopped working in either form.
    QVERIFY(!openSettingsWith(u"legacy"_s));
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(openSettingsWith(u"fresh"_s));
    QCOMPARE(m_shown.size(), 1);
}

// A second press must reuse the open window: the same pointer comes back, no longer minimized,
// with the typed text still in its box.
void TestWindows::settingsAlreadyOpenIsBroughtForward() {
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QVERIFY(settings);
    control<QLineEdit>(settings, u"Text2"_s)->setText(u"typed"_s);
    settings->showMinimized();
    m_shown.clear();

    QCOMPARE(openSettingsWith({}), settings);
    QCOMPARE(m_shown.size(), 1); // still no password set: the warning again
    QVERIFY(!settings->isMinimized());
    QCOMPARE(control<QLineEdit>(settings, u"Text2"_s)->text(), u"typed"_s);
}

void TestWindows::chooseDialogIsSetUp() {
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QVERIFY(QFile(m_sandbox.path() + u"/nodot"_s).open(QIODevice::WriteOnly));
    QVERIFY(QFile(m_sandbox.path() + u"/with.dot"_s).open(QIODevice::WriteOnly));
    bool looked = false;
    setFileDialogRunner([&](QFileDialog &dialog) {
        looked = true;
        // On failure QCOMPARE and QVERIFY leave the enclosing function with a bare return, which a
        // runner returning int cannot contain. So the checks sit in an inner lambda without a
        // result.
        [&] {
            QCOMPARE(dialog.objectName(), u"CommonDialog1"_s);
            QCOMPARE(dialog.windowTitle(), u"解析データ保存用ディレクトリを指定して下さい"_s);
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
            QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
            // Qt takes the pattern from the parentheses, so this filter means "*" and also lists
            // names without a dot, as the end of the test confirms.
            QCOMPARE(dialog.nameFilters(), QStringList{u"*.* (*)"_s});
            auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
            QVERIFY(name);
            QCOMPARE(name->text(), u"Name"_s);

            // Both kinds of file are listed, once the folder has been read.
            dialog.setDirectory(m_sandbox.path());
            auto *model = dialog.findChild<QFileSystemModel *>();
            QVERIFY(model);
            const QModelIndex folder = model->index(m_sandbox.path());
            // QFileSystemModel reads folders in the background. Each call asks for more if needed
            // and lists what has arrived so far; QTRY_COMPARE repeats it until both names are
            // there.
            const auto listed = [&] {
                if (model->canFetchMore(folder))
                    model->fetchMore(folder);
                QStringList names;
                for (int row = 0; row < model->rowCount(folder); ++row)
                    names.append(model->index(row, 0, folder).data().toString());
                names.sort();
                return names;
            };
            QTRY_COMPARE(listed(), (QStringList{u"nodot"_s, u"with.dot"_s}));
        }();
        return int(QDialog::Rejected);
    });
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QTest::mouseClick(control<QPushButton>(settings, u"Command3"_s), Qt::LeftButton);
    // Without this the test would pass even if the runner were not called and none of its checks
    // had run.
    QVERIFY(looked);
}

void TestWindows::chooseAcceptsPresetNameThenStartFails() {
    QVERIFY(registerPassword(u"pw"_s));
    setFileDialogRunner([this](QFileDialog &dialog) {
        dialog.setDirectory(m_sandbox.path());
        // Confirming the preset name at once, as a hurried user would.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::keyClick(dialog.findChild<QLineEdit *>(u"fileNameEdit"_s), Qt::Key_Return);
        });
        // exec() returns only once the dialog has closed, so the key press had to be queued
        // beforehand. It fires in the event loop that exec() runs.
        return dialog.exec();
    });
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith(u"pw"_s);
    QVERIFY(settings);
    QTest::mouseClick(control<QPushButton>(settings, u"Command3"_s), Qt::LeftButton);

    // Nothing of this name exists in the sandbox. The choice is stored all the same, and only the
    // start below finds out.
    const QString expected = QDir(m_sandbox.path()).filePath(u"Name"_s);
    QCOMPARE(control<QLineEdit>(settings, u"OutputFileName"_s)->text(), expected);
    QCOMPARE(SettingsSandbox::storedProgram(), expected);
    QVERIFY(m_shown.isEmpty());

    control<QLineEdit>(m_main.get(), u"Text2"_s)->setText(u"pw"_s);
    trigger(u"click"_s);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).text, u"プログラムを起動できませんでした。\r"_s + expected);
    QCOMPARE(m_shown.at(0).style, int(StyleExclamation));
    // The main window closes even though the program could not be started.
    QVERIFY(!m_main->isVisible());
}

// Uses the cancelling runner from init(). The empty box also shows that an earlier choice is not
// displayed.
void TestWindows::chooseCancelledStoresNothing() {
    QVERIFY(writeSetting(programValueName(), u"/earlier/choice"_s));
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    m_shown.clear();
    QTest::mouseClick(control<QPushButton>(settings, u"Command3"_s), Qt::LeftButton);
    QVERIFY(control<QLineEdit>(settings, u"OutputFileName"_s)->text().isEmpty());
    QCOMPARE(SettingsSandbox::storedProgram(), u"/earlier/choice"_s);
    QVERIFY(m_shown.isEmpty());
}

void TestWindows::chooseThenCloseKeepsPassword() {
    const QString helper = helperCopy();
    QVERIFY(registerPassword(u"pw1"_s));
    // Kept to show at the end that choosing a program and closing the window leave the password
    // value exactly as it was.
    const QString storedHash = SettingsSandbox::storedPassword();
    setFileDialogRunner([&helper](QFileDialog &dialog) {
        dialog.selectFile(helper);
        static_cast<QDialog &>(dialog).accept();
        return dialog.result();
    });
    QVERIFY(openMain());
    // A QPointer turns null when the window is deleted, which is how the test can see it go.
    QPointer<RForm3> settings = openSettingsWith(u"pw1"_s);
    QVERIFY(settings);
    QTest::mouseClick(control<QPushButton>(settings, u"Command3"_s), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(settings, u"OutputFileName"_s)->text(), helper);
    QTest::mouseClick(control<QPushButton>(settings, u"Command1"_s), Qt::LeftButton);
    QTRY_VERIFY(!settings);
    QVERIFY(m_main->isVisible());

    QCOMPARE(SettingsSandbox::storedProgram(), helper);
    QCOMPARE(SettingsSandbox::storedPassword(), storedHash);

    // A new opening shows neither the stored path nor anything typed before.
    RForm3 *again = openSettingsWith(u"pw1"_s);
    QVERIFY(again);
    QVERIFY(control<QLineEdit>(again, u"OutputFileName"_s)->text().isEmpty());
    QVERIFY(control<QLineEdit>(again, u"Text2"_s)->text().isEmpty());
}

void TestWindows::startFailureIsReported_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("message");
    // In the rows below '@' stands for the sandbox folder, which the test puts in place in both
    // the path and the message.
    const QString notChosen = u"起動するプログラムが設定されていません。"_s;
    const QString failed = u"プログラムを起動できませんでした。\r"_s;
    // A null string means that no program value is written at all.
    QTest::newRow("nothing chosen") << QString() << notChosen;
    QTest::newRow("missing file") << u"/no/such/program"_s << failed + u"/no/such/program"_s;
    QTest::newRow("not executable") << u"@/plain.txt"_s << failed + u"@/plain.txt"_s;
    QTest::newRow("a folder") << u"@"_s << failed + u"@"_s;
    // Never looked up on the search path, where a program of that name exists.
    QTest::newRow("bare name") << u"sh"_s << failed + u"sh"_s;
}

void TestWindows::startFailureIsReported() {
    QFETCH(QString, program);
    QFETCH(QString, message);
    program.replace(u'@', m_sandbox.path());
    message.replace(u'@', m_sandbox.path());
    QFile plain(m_sandbox.path() + u"/plain.txt"_s);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // The text is a working script without execute permission. If something handed it to a shell
    // it would leave a marker, which the last check of this test looks for.
    plain.write("#!/bin/sh\ntouch \"$0.started\"\n");
    plain.close();

    QVERIFY(registerPassword(u"pw"_s));
    if (!program.isNull())
        QVERIFY(writeSetting(programValueName(), program));
    QVERIFY(openMain());
    QPointer<RForm3> settings = openSettingsWith(u"pw"_s);
    QVERIFY(settings);
    trigger(u"click"_s);

    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).title, u"TOBIRAN"_s);
    QCOMPARE(m_shown.at(0).text, message);
    QCOMPARE(m_shown.at(0).style, int(StyleExclamation));
    QVERIFY(!m_main->isVisible());
    // The settings window has to go together with the main window after a failed start too.
    QTRY_VERIFY(!settings);
    QVERIFY(!QFile::exists(m_sandbox.path() + u"/plain.txt.started"_s));
}

void TestWindows::startRunsProgramAndCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << u"click"_s;
    QTest::newRow("return") << u"return"_s;
    QTest::newRow("keypad enter") << u"enter"_s;
}

void TestWindows::startRunsProgramAndCloses() {
    QFETCH(QString, how);
    const QString helper = helperCopy();
    QVERIFY(!helper.isEmpty());
    QVERIFY(registerPassword(u"鍵"_s));
    QVERIFY(writeSetting(programValueName(), helper));
    QVERIFY(openMain());
    // The settings window is open during the start, to show that it closes along with the main
    // window.
    QPointer<RForm3> settings = openSettingsWith(u"鍵"_s);
    QVERIFY(settings);

    trigger(how);
    QVERIFY(m_shown.isEmpty());
    QVERIFY(!m_main->isVisible());
    QTRY_VERIFY(!settings);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(helper + u".started"_s), 30000);
}

// The exit button of the settings closes that window alone, while the one of the main window
// closes both.
void TestWindows::exitButtons() {
    QVERIFY(openMain());
    QPointer<RForm3> settings = openSettingsWith({});
    QTest::mouseClick(control<QPushButton>(settings, u"Command1"_s), Qt::LeftButton);
    QTRY_VERIFY(!settings);
    QVERIFY(m_main->isVisible());

    settings = openSettingsWith({});
    QVERIFY(settings);
    QTest::mouseClick(control<QPushButton>(m_main.get(), u"Command1"_s), Qt::LeftButton);
    QVERIFY(!m_main->isVisible());
    QTRY_VERIFY(!settings);
}

void TestWindows::closeBoxLeavesSettingsOpen() {
    QVERIFY(openMain());
    QPointer<RForm3> settings = openSettingsWith({});
    QVERIFY(settings);

    // Inside a running event loop, as in the program: the close box of the main window must not
    // end it while the settings window is open; closing that one too must.
    bool settingsOpenAfterMainClosed = false;
    bool quitEarly = false;
    bool settingsClosed = false;
    QTimer::singleShot(0, this, [&] {
        // Closes through the window handle, as the close box does, and not through the exit
        // button, which would take the settings window along.
        m_main->windowHandle()->close();
        settingsOpenAfterMainClosed = !m_main->isVisible() && settings && settings->isVisible();
        // Queued and not called directly, so the loop gets a chance to end wrongly in between.
        // settingsClosed is set before the close, which lets quitEarly tell the two cases apart.
        QTimer::singleShot(0, this, [&] {
            settingsClosed = true;
            settings->windowHandle()->close();
        });
    });
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [&] { quitEarly = !settingsClosed; });
    QTimer guard;
    guard.setSingleShot(true);
    // If the loop is still running after 60 seconds it ends with 1, so the comparison with 0 fails
    // and the test does not hang.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    const int result = QApplication::exec();
    guard.stop();
    // The connected lambda refers to locals of this test, and "this" outlives them, so the
    // connection must be cut before they go.
    disconnect(qApp, &QGuiApplication::lastWindowClosed, this, nullptr);

    QCOMPARE(result, 0);
    QVERIFY(settingsOpenAfterMainClosed);
    QVERIFY(!quitEarly);
    QTRY_VERIFY(!settings);
}

void TestWindows::checksRunOffTheGuiThread_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("スタート") << u"Print_Report"_s;
    QTest::newRow("設定") << u"Command2"_s;
    QTest::newRow("登録") << u"Command5"_s;
}

// While a check or a registration works, the window keeps painting under a wait cursor and a
// second press does nothing; the answer comes once the work is done.
void TestWindows::checksRunOffTheGuiThread() {
    QFETCH(QString, button);
    QVERIFY(registerPassword(u"pw"_s));
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith(u"pw"_s);
    QVERIFY(settings);
    // "登録" sits in the settings window, the other two buttons in the main window. The cast gives
    // both branches a common type.
    QWidget *window = button == u"Command5" ? static_cast<QWidget *>(settings) : m_main.get();
    // Both buttons of the main window will thus end in the same refusal, whichever is pressed.
    control<QLineEdit>(m_main.get(), u"Text2"_s)->setText(u"wrong"_s);
    control<QLineEdit>(settings, u"Text2"_s)->setText(u"new"_s);
    auto *paints = new PaintCounter(window);

    {
        // Holding the work back stands for a slow machine.
        const QMutexLocker holdBack(&passwordWorkLock());
        // The lock is held by this thread, so the work cannot finish. The click must still return,
        // with the wait cursor set.
        QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        window->update();
        // The count can rise only if the event loop still serves the window while the work is
        // waiting.
        QTRY_VERIFY(paints->count > 0);
        QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
        QTest::qWait(20);
        // No answer may come while the work is held back, neither to the first press nor to the
        // second.
        QVERIFY(m_shown.isEmpty());
    }
    // Must stand after the block: the lock is released at its end, and waiting inside it would
    // only run into the timeout.
    QVERIFY(settle());
    if (button == u"Command5") {
        QVERIFY(m_shown.isEmpty());
        QVERIFY(control<QLineEdit>(settings, u"Text2"_s)->text().isEmpty());
        QCOMPARE(checkPassword(u"new"_s), PasswordCheck::Match);
    } else {
        // Two presses, one message: the second press did not queue another check.
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).text, wrongPassword);
    }
}

// The password is right and the program can be started, so closing the window during the check is
// the only thing that can prevent the start.
void TestWindows::closingDuringCheckStartsNothing() {
    const QString helper = helperCopy();
    QVERIFY(registerPassword(u"pw"_s));
    QVERIFY(writeSetting(programValueName(), helper));
    QVERIFY(openMain());
    control<QLineEdit>(m_main.get(), u"Text2"_s)->setText(u"pw"_s);
    {
        const QMutexLocker holdBack(&passwordWorkLock());
        QTest::mouseClick(control<QPushButton>(m_main.get(), u"Print_Report"_s), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(m_main.get(), u"Command1"_s), Qt::LeftButton);
        QVERIFY(!m_main->isVisible());
    }
    // The wait cursor has to disappear even though the window that set it has been closed.
    QVERIFY(settle());
    // Gives a late result some time to arrive, since the checks below prove that something did not
    // happen.
    QTest::qWait(100);
    QVERIFY(m_shown.isEmpty());
    QVERIFY(!QFile::exists(helper + u".started"_s));
}

void TestWindows::fileDialogLeavesNoTrace_data() {
    QTest::addColumn<QByteArray>("before"); // what other programs left there, null for nothing
    QTest::newRow("no file before") << QByteArray();
    QTest::newRow("another program's file")
        << QByteArray("[FileDialog]\nhistory=file:///home/someone/music\n\n[Other]\nx=1\n");
}

// QtProject.conf is where Qt's file dialog remembers its history. Choosing a file must neither
// create it nor alter one that is already there.
void TestWindows::fileDialogLeavesNoTrace() {
    QFETCH(QByteArray, before);
    const QString shared = m_sandbox.path() + u"/QtProject.conf"_s;
    if (!before.isNull())
        QVERIFY(SettingsSandbox::writeFile(shared, before));
    const QString folder = m_sandbox.path() + u"/曲"_s;
    QVERIFY(QDir().mkpath(folder));
    setFileDialogRunner([&folder](QFileDialog &dialog) {
        dialog.setDirectory(folder);
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::keyClick(dialog.findChild<QLineEdit *>(u"fileNameEdit"_s), Qt::Key_Return);
        });
        return dialog.exec();
    });
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QVERIFY(settings);
    QTest::mouseClick(control<QPushButton>(settings, u"Command3"_s), Qt::LeftButton);
    QCOMPARE(SettingsSandbox::storedProgram(), folder + u"/Name"_s);

    QStringList files;
    // Hidden files are included so that leftovers with a leading dot count as well. The paths are
    // then cut down to the part below the sandbox.
    QDirIterator it(m_sandbox.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(m_sandbox.path().size() + 1));
    files.sort();
    // The launcher's own settings file is the only one that may be added. The entries are in
    // sorted order, to match the sorted list.
    QStringList expected{u"DOR_AVA/DOR_AVA.conf"_s};
    if (!before.isNull())
        expected.append(u"QtProject.conf"_s);
    QCOMPARE(files, expected);
    if (!before.isNull()) {
        QCOMPARE(SettingsSandbox::readFile(shared), before);
        QCOMPARE(SettingsSandbox::fileMode(shared), 0644);
    }
}

// A megabyte pasted into both password boxes, and a megabyte of program path.
void TestWindows::megabyteValues() {
    // 1,048,576 characters, each three bytes long in UTF-8, so about three megabytes to hash.
    const QString megabyte(1 << 20, u'鍵');
    QVERIFY(writeSetting(programValueName(), QString(1 << 20, u'/')));
    QVERIFY(openMain());
    RForm3 *settings = openSettingsWith({});
    QVERIFY(settings);
    m_shown.clear();
    control<QLineEdit>(settings, u"Text2"_s)->setText(megabyte);
    clickAndSettle(control<QPushButton>(settings, u"Command5"_s));
    QVERIFY(m_shown.isEmpty());
    // Four characters are enough to find any longer stretch of the password in the file.
    QVERIFY(!SettingsSandbox::fileContents().contains(u"鍵鍵鍵鍵"_s.toUtf8()));

    control<QLineEdit>(m_main.get(), u"Text2"_s)->setText(megabyte);
    trigger(u"click"_s);
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_shown.at(0).text.startsWith(u"プログラムを起動できませんでした。\r"_s));
    // The stored path alone has over a million characters, so the message must not carry it in
    // full.
    QVERIFY(m_shown.at(0).text.size() < 300);
    QVERIFY(!m_main->isVisible());
}

void TestWindows::damagedProgramValueIsReported() {
    // The line is added to the contents this leaves, so the password still matches and the trouble
    // lies in the program value alone.
    QVERIFY(registerPassword(u"pw"_s));
    // Two paths where one belongs, unquoted as only a hand edit writes them: a list, no text.
    QVERIFY(SettingsSandbox::writeFile(tobiran::settingsLocation(),
                                       SettingsSandbox::fileContents() + "DIR=/bin/a, /bin/b\n",
                                       0600));
    QVERIFY(openMain());
    control<QLineEdit>(m_main.get(), u"Text2"_s)->setText(u"pw"_s);
    trigger(u"click"_s);
    QCOMPARE(m_shown.size(), 1);
    // No path follows the text, because a list gives none to name. The message also differs from
    // the one for a program that was not chosen.
    QCOMPARE(m_shown.at(0).text, u"プログラムを起動できませんでした。"_s);
    QCOMPARE(m_shown.at(0).style, int(StyleExclamation));
    QVERIFY(!m_main->isVisible());
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
