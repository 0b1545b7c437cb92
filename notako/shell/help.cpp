/*
 * Turns F1 into opening the help file in a single text browser window. Menu items and help buttons
 * post a key press through sendF1(), so they take the same path as the real key: the
 * application-wide filter catches it and calls openContents(). install() must therefore have run
 * before sendF1() can have an effect.
 */
#include "help.h"

#include "appicon.h"
#include "formmanager.h"
#include "messagebox.h"
#include "processvalues.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Becomes null by itself when the window is closed and deleted, so the next opening builds a new
// one.
QPointer<QTextBrowser> helpWindow;

bool isNotakoWindow(const QWidget *window) {
    // A message box is neither of these, so F1 pressed in it is left alone.
    return qobject_cast<const Form *>(window) || window == helpWindow.data();
}

class F1Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // An application filter sees the events of all objects, window handles included; the test
        // for a widget makes the cast below valid.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        if (!isNotakoWindow(static_cast<QWidget *>(watched)->window()))
            return false;
        Help::openContents();
        // Consumes the key, so the focused control does not handle it as well.
        return true;
    }
};

} // namespace

void Help::install(QApplication &app) {
    // The filter belongs to the application and dies with it, which clears this pointer; a
    // repeated call for the same application installs nothing.
    static QPointer<F1Filter> filter;
    if (!filter) {
        filter = new F1Filter(&app);
        app.installEventFilter(filter);
    }
}

void Help::sendF1() {
    QWidget *target = QApplication::activeWindow();
    // With no active window, the form last active in the manager receives the key.
    if (!target)
        target = FormManager::instance().activeForm();
    if (!target)
        return;
    if (QWidget *focus = target->focusWidget())
        target = focus;
    // Posted events must be on the heap, as the event queue takes ownership and deletes them.
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
}

void Help::openContents() {
    const QFileInfo file(ProcessValues::HelpFilePath);
    if (!file.isFile()) {
        MessageBox::show(u"ヘルプファイルが見つかりません。"_s + u"\r\n『"_s +
                             ProcessValues::HelpFilePath + u"』"_s,
                         MessageBox::ExclamationOk, u"エラー"_s);
        return;
    }
    if (!helpWindow) {
        helpWindow = new QTextBrowser;
        helpWindow->setObjectName(u"HelpWindow"_s);
        helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        helpWindow->setWindowTitle(u"ノタコ ヘルプ"_s);
        helpWindow->setWindowIcon(AppIcon::icon());
        helpWindow->setOpenExternalLinks(false);
        helpWindow->resize(560, 520);
    }
    // The file is read afresh each time and opened at its top, the contents.
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    // Setting the address already shown would keep the loaded text, so reload() is needed to pick
    // up a changed file.
    if (helpWindow->source() == url)
        helpWindow->reload();
    else
        helpWindow->setSource(url, QTextDocument::HtmlResource);
    helpWindow->clearHistory();
    helpWindow->moveCursor(QTextCursor::Start);
    helpWindow->ensureCursorVisible();
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

QTextBrowser *Help::window() {
    return helpWindow.data();
}
