/*
 * Hands each message either to an installed answerer, which gets the text untouched, or to a modal
 * box, which gets a copy with its line ends normalised.
 */
#include "messagebox.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace tobiran {

namespace {

MessageAnswerer &answerer() {
    static MessageAnswerer current;
    return current;
}

} // namespace

void setMessageAnswerer(MessageAnswerer newAnswerer) {
    answerer() = std::move(newAnswerer);
}

void showMessage(QWidget *parent, const QString &text, int style) {
    const ShownMessage message{u"TOBIRAN"_s, text, style};
    if (answerer()) {
        answerer()(message);
        return;
    }
    QString shown = text;
    // CR LF goes first: "a\r\nb" becomes "a\nb", where replacing single CRs first would leave two
    // breaks.
    shown.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QMessageBox::Icon icon =
        style == StyleExclamation ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, message.title, shown, QMessageBox::Ok, parent);
    // Without this, text that looks like markup could be rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace tobiran
