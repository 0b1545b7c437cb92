/*
 * Shows the program's message boxes and keeps track of those still waiting for an answer. show()
 * either runs a real dialog or, while a ScriptedAnswerer exists, records the text and answers from
 * its queue. Work that must not run under an open box is handed to whenNoneWaits() and started
 * from the event loop after the last box has closed. The lists are plain globals without a lock,
 * so all of this belongs on the GUI thread.
 */
#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Script {
    QQueue<MessageBox::Answer> answers;
    QList<MessageBox::Shown> shown;
};

// Set while a ScriptedAnswerer lives; null means real dialogs.
Script *activeScript = nullptr;

// The boxes whose event loops run, innermost last, and what waits for them.
QList<QPointer<QMessageBox>> waitingBoxes;
std::vector<std::function<void()>> afterBoxes;

void runAfterBoxes() {
    // A handler that went on to show another box keeps them waiting.
    if (!waitingBoxes.isEmpty())
        return;
    std::vector<std::function<void()>> steps;
    // Emptied before the steps run: a step such as an unload may show a box and so add new steps,
    // which must not change the list being walked.
    steps.swap(afterBoxes);
    for (const auto &step : steps)
        step();
}

void execWaiting(QMessageBox &box) {
    // Boxes can nest, since exec() runs an event loop in which another handler may show one; the
    // list is empty only when the outermost has returned.
    waitingBoxes.append(&box);
    box.exec();
    waitingBoxes.removeAll(&box);
    // Queued: the handler that showed the box goes on first.
    if (waitingBoxes.isEmpty() && !afterBoxes.empty())
        QMetaObject::invokeMethod(qApp, runAfterBoxes, Qt::QueuedConnection);
}

// The dialog breaks lines at LF only; CR alone and CR LF are both one break.
QString displayText(QString text) {
    // The pair goes first; otherwise the CR and the LF of one CR LF would each become a break.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

bool isYesNo(int style) {
    // The low four bits choose the buttons and the next four the icon: style 36 gives 36 & 0x0F =
    // 4, Yes and No, and 36 & 0xF0 = 32, the question icon.
    return (style & 0x0F) == 4;
}

MessageBox::Answer showDialog(const QString &text, int style, const QString &title) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(u"MessageBox"_s);
    box.setWindowTitle(title);
    box.setText(displayText(text));
    // Keeps markup characters in a message, such as a file name with "<", from being read as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    switch (style & 0xF0) {
    case 32:
        box.setIcon(QMessageBox::Question);
        break;
    case 48:
        box.setIcon(QMessageBox::Warning);
        break;
    case 16:
        box.setIcon(QMessageBox::Critical);
        break;
    case 64:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    if (isYesNo(style)) {
        QAbstractButton *yes = box.addButton(u"はい(&Y)"_s, QMessageBox::YesRole);
        yes->setObjectName(u"Yes"_s);
        QAbstractButton *no = box.addButton(u"いいえ(&N)"_s, QMessageBox::NoRole);
        no->setObjectName(u"No"_s);
        // Esc and the close box count as No.
        box.setEscapeButton(no);
        execWaiting(box);
        // Only a click on Yes is a Yes.
        return box.clickedButton() == yes ? MessageBox::Answer::Yes : MessageBox::Answer::No;
    }
    box.addButton(u"OK"_s, QMessageBox::AcceptRole)->setObjectName(u"OK"_s);
    execWaiting(box);
    return MessageBox::Answer::Ok;
}

} // namespace

QString MessageBox::applicationTitle() {
    return u"ノタコ"_s;
}

MessageBox::Answer MessageBox::show(const QString &text, int style, const QString &title) {
    const QString shownTitle = title.isEmpty() ? applicationTitle() : title;
    if (!activeScript)
        return showDialog(text, style, shownTitle);
    activeScript->shown.append(Shown{text, style, shownTitle});
    if (!activeScript->answers.isEmpty())
        return activeScript->answers.dequeue();
    // Once the queue is used up, a question is answered No, so a test must queue a Yes to confirm
    // anything.
    return isYesNo(style) ? Answer::No : Answer::Ok;
}

bool MessageBox::isWaiting() {
    return !waitingBoxes.isEmpty();
}

void MessageBox::closeWaiting() {
    // done() only tells each event loop to end. The boxes leave the list later, as their exec()
    // calls return, so the loop walks an unchanged list; a question closed this way yields No.
    for (const QPointer<QMessageBox> &box : std::as_const(waitingBoxes))
        if (box)
            box->done(QDialog::Rejected);
}

void MessageBox::whenNoneWaits(std::function<void()> step) {
    if (waitingBoxes.isEmpty()) {
        step();
        return;
    }
    afterBoxes.push_back(std::move(step));
}

MessageBox::ScriptedAnswerer::ScriptedAnswerer() {
    // One script at a time: a second would replace the first, and the first destructor to run
    // would end both.
    Q_ASSERT(!activeScript);
    activeScript = new Script;
}

MessageBox::ScriptedAnswerer::~ScriptedAnswerer() {
    delete activeScript;
    activeScript = nullptr;
}

void MessageBox::ScriptedAnswerer::queue(Answer answer) {
    activeScript->answers.enqueue(answer);
}

const QList<MessageBox::Shown> &MessageBox::ScriptedAnswerer::shown() const {
    return activeScript->shown;
}

// Also drops answers not yet used, so later boxes get the default ones.
void MessageBox::ScriptedAnswerer::clear() {
    activeScript->shown.clear();
    activeScript->answers.clear();
}

bool MessageBox::confirmDelete() {
    return show(u"データを削除しますか？"_s, QuestionYesNo, u"選択表示"_s) == Answer::Yes;
}
