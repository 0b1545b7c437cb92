/*
 * Plays the user against the real forms and measures what that user would wait for. An event
 * filter on the whole application collects, in one set, the top-level windows in which something
 * was painted, and waitPainted() runs the event loop until a given window turns up there. The
 * action methods find a widget by form and object name, send it input and return the window that
 * shows the result, or null when the widget is missing. time() empties the set, runs such an
 * action, asks for a repaint and reads the clock once it has come.
 */
#include "appdriver.h"

#include "notako/allforms.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

AppDriver::AppDriver() {
    qApp->installEventFilter(this);
}

AppDriver::~AppDriver() {
    qApp->removeEventFilter(this);
}

// The window is recorded rather than the widget, so a paint of one control counts for its form.
// The filter sees the event before the widget does, but waitPainted() looks at the set only after
// processEvents() has returned, when the painting is done. The base class returns false, which
// lets the event go on to its widget.
bool AppDriver::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType())
        m_painted.insert(static_cast<QWidget *>(watched)->window());
    return QObject::eventFilter(watched, event);
}

bool AppDriver::start(const QString &appDir) {
    Shell::setUpApplication(*qApp);
    registerAllForms();
    // Emptied before the start-up routine runs: a main menu painted inside runIn() must count, and
    // clearing afterwards would lose that paint.
    m_painted.clear();
    if (!Startup::runIn(appDir))
        return false;
    return waitPainted(form(u"CD_MAIN"_s));
}

bool AppDriver::startWithoutBackup(const QString &appDir) {
    Shell::setUpApplication(*qApp);
    registerAllForms();
    m_painted.clear();
    Startup::setPaths(appDir);
    return waitPainted(FormManager::instance().show(u"CD_MAIN"_s));
}

bool AppDriver::isBuilt(const QString &form) const {
    return FormManager::instance().isRegistered(form);
}

Form *AppDriver::form(const QString &name) const {
    return FormManager::instance().form(name);
}

// Null stands for a missing form as well as a missing name. The callers' qobject_cast passes null
// through, so a wrong widget type ends the same way.
QWidget *AppDriver::control(const QString &formName, const QString &name) const {
    Form *f = form(formName);
    return f ? f->findChild<QWidget *>(name) : nullptr;
}

// Only a form that does not exist yet is shown and waited for; an open one is just activated. The
// form is looked up again at the end because settle() runs events and pending deletions.
Form *AppDriver::open(const QString &name) {
    if (!form(name)) {
        m_painted.clear();
        Form *shown = FormManager::instance().show(name);
        if (shown)
            waitPainted(shown);
    }
    FormManager::instance().activate(name);
    settle();
    return form(name);
}

void AppDriver::close(const QString &name) {
    FormManager::instance().unload(name);
    settle();
}

// Spends at least 20 ms on events even if none are pending, so that work queued by one action has
// a chance to finish before the next one is timed.
void AppDriver::settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The program's event loop destroys unloaded forms once it is back in
    // control; with no loop running here that has to be asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget *AppDriver::click(const QString &formName, const QString &button) {
    auto *b = qobject_cast<QAbstractButton *>(control(formName, button));
    if (!b)
        return nullptr;
    QTest::mouseClick(b, Qt::LeftButton);
    return form(formName);
}

// Sends the press alone; the release is held back until closeDropDown(), and m_pressed remembers
// which combo is owed it. The form must stay open in between.
QWidget *AppDriver::dropDown(const QString &formName, const QString &combo) {
    m_pressed = qobject_cast<QComboBox *>(control(formName, combo));
    if (!m_pressed)
        return nullptr;
    // The arrow sits at the right end of the combo.
    QTest::mousePress(m_pressed, Qt::LeftButton, {},
                      QPoint(m_pressed->width() - 4, m_pressed->height() / 2));
    // The list is a top-level window of its own, so time() waits for the list to be painted and
    // not for the form.
    return m_pressed->view()->window();
}

void AppDriver::closeDropDown() {
    if (!m_pressed)
        return;
    m_pressed->hidePopup();
    QTest::mouseRelease(m_pressed, Qt::LeftButton, {},
                        QPoint(m_pressed->width() - 4, m_pressed->height() / 2));
    m_pressed = nullptr;
    settle();
}

QWidget *AppDriver::clickHeading(const QString &formName, const QString &grid, int column) {
    auto *view = qobject_cast<QTableView *>(control(formName, grid));
    if (!view)
        return nullptr;
    QHeaderView *header = view->horizontalHeader();
    // The viewport position allows for horizontal scrolling. A section that starts at 120 and is
    // 80 wide is clicked at x = 160.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    return form(formName);
}

QWidget *AppDriver::clickCell(const QString &formName, const QString &grid, int row, int column) {
    auto *view = qobject_cast<QTableView *>(control(formName, grid));
    if (!view)
        return nullptr;
    // A row or column the model does not have gives an invalid index and with it an empty
    // rectangle, which is reported as null instead of being clicked.
    const QRect cell = view->visualRect(view->model()->index(row, column));
    if (!cell.isValid())
        return nullptr;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    return form(formName);
}

QWidget *AppDriver::dragToEnd(const QString &formName, const QString &grid) {
    auto *view = qobject_cast<QTableView *>(control(formName, grid));
    if (!view)
        return nullptr;
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    return form(formName);
}

QWidget *AppDriver::scrollToEnd(const QString &formName, const QString &grid) {
    auto *view = qobject_cast<QTableView *>(control(formName, grid));
    if (!view)
        return nullptr;
    // Each drag to the end lets the model fetch the next batch, as it does
    // for the user; the end is reached when the bar no longer grows.
    QScrollBar *bar = view->verticalScrollBar();
    // No real maximum is -1, so the loop runs at least once. A bar that grows from 200 to 456 and
    // then stays there ends it at the third comparison.
    int maximum = -1;
    while (bar->maximum() != maximum) {
        maximum = bar->maximum();
        bar->setValue(maximum);
        QCoreApplication::processEvents();
    }
    return form(formName);
}

QWidget *AppDriver::showEmptyWindow(const QSize &size) {
    m_empty = std::make_unique<QWidget>();
    m_empty->resize(size);
    m_empty->show();
    return m_empty.get();
}

void AppDriver::closeEmptyWindow() {
    m_empty.reset();
    settle();
}

void AppDriver::typeInto(const QString &formName, const QString &box, const QString &text) {
    QWidget *target = control(formName, box);
    // An editable combo takes its text in an inner line edit. A combo without one yields null
    // here, and nothing is typed.
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
    if (!target)
        return;
    // The click gives the box the focus; selecting all and deleting then empties it, since the
    // commit below inserts at the cursor and would otherwise add to the old text.
    QTest::mouseClick(target, Qt::LeftButton);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Backspace);
    // Japanese text arrives from the input method in one piece.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

Form *AppDriver::openOnAlbum(const QString &name, qint64 album, const QString &title,
                             const QString &artist) {
    // Set before open(), so that a form created there finds them in place. A form that is already
    // open is only activated.
    ProcessValues::SelectedAlbumId = album;
    ProcessValues::SelectedAlbumTitle = title;
    ProcessValues::SelectedArtistName = artist;
    return open(name);
}

bool AppDriver::waitPainted(QWidget *window, int timeoutMs) {
    if (!window)
        return false;
    // The set holds top-level windows only, so a child widget has to be turned into its window or
    // it would never be found. A window recorded since the last clear returns at once.
    window = window->window();
    QElapsedTimer timer;
    timer.start();
    while (!m_painted.contains(window)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// A failed run gives -1, which BenchReport::median() leaves out. The note is written only when
// there is something to tell, so a string reused over several runs keeps an earlier message.
double AppDriver::time(const std::function<QWidget *()> &action, QString *note) {
    m_answers.clear();
    m_painted.clear();
    QElapsedTimer timer;
    timer.start();
    QWidget *shown = action();
    if (!shown) {
        *note = u"nothing shown"_s;
        return -1;
    }
    // The whole window that shows the result is painted again, as after any
    // change on screen the user waits for.
    shown->window()->update();
    if (!waitPainted(shown)) {
        *note = u"never painted"_s;
        return -1;
    }
    // Read before settle(), whose 20 ms or more would otherwise be part of the figure.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Only the first box is quoted. simplified() turns line breaks and tabs into spaces, which
    // keeps the note within one field of the tab-separated line that the forms child prints.
    if (!m_answers.shown().isEmpty())
        *note = u"message box: "_s + m_answers.shown().constFirst().text.simplified();
    settle();
    return ms;
}
