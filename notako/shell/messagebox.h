#pragma once

#include <QList>
#include <QString>

#include <functional>

// Every message box of NOTAKO goes through here, so tests can answer them.
namespace MessageBox {

enum Style : int {
    PlainOk = 0,        // OK only, no icon
    QuestionYesNo = 36, // question icon, Yes and No
    ExclamationOk = 48, // exclamation icon, OK
};

enum class Answer { Ok, Yes, No };

// "ノタコ": the title of a box that names none.
QString applicationTitle();

// Shows a modal box and returns the button pressed. An empty title means the
// application's title ("ノタコ"). The text is kept exactly as given (CR or CR LF
// between lines); each break is shown as a new line. A box closed without a
// click (Esc, its close box, closeWaiting()) answers No to a question, so
// nothing is deleted or dropped that the user did not confirm.
Answer show(const QString &text, int style = PlainOk, const QString &title = QString());

// Whether a box waits for its answer: its event loop, and the handler that
// showed it, are on the stack.
bool isWaiting();
// Closes every waiting box as if no button was clicked.
void closeWaiting();
// Runs `step` now when no box waits; otherwise from the event loop, once the
// last waiting box has returned to the handler that showed it and that handler
// has returned too.
void whenNoneWaits(std::function<void()> step);

// The confirmation every delete asks first ("データを削除しますか？", Yes/No,
// titled "選択表示"); true for Yes.
bool confirmDelete();

struct Shown {
    QString text;
    int style = PlainOk;
    QString title; // the title actually used, never empty
};

// While one of these exists, no box is shown: each call is recorded and answered
// from the queue (an empty queue answers Ok for OK boxes and No for Yes/No boxes).
class ScriptedAnswerer {
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer();
    ScriptedAnswerer(const ScriptedAnswerer &) = delete;
    ScriptedAnswerer &operator=(const ScriptedAnswerer &) = delete;

    void queue(Answer answer);
    const QList<Shown> &shown() const;
    void clear();
};

} // namespace MessageBox
