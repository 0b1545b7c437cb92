#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tobiran {

// Message box styles: 0 = OK only, no icon; 48 = OK with the exclamation icon.
enum MessageStyle : int { StyleOk = 0, StyleExclamation = 48 };

struct ShownMessage {
    QString title;
    QString text;
    int style;
};

// Every message box of the launcher goes through here. The title is always the program's name,
// "TOBIRAN"; the text is kept exactly, a CR showing as a line break.
void showMessage(QWidget *parent, const QString &text, int style);

// Tests install an answerer that records each box and answers it instead of the real dialog;
// an empty function brings the real dialog back.
using MessageAnswerer = std::function<void(const ShownMessage &)>;
void setMessageAnswerer(MessageAnswerer answerer);

} // namespace tobiran
