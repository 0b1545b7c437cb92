/*
 * Makes the white, framed label that shows a value: an ordinary label, empty at first, whose text
 * format, border and background are then set so that values appear as typed.
 */
#include "formcontrols.h"

#include "notako/shell/controls.h"

#include <QLabel>

using namespace Qt::StringLiterals;

QLabel *FormControls::addValueLabel(QWidget *form, const QString &name, int left, int top,
                                    int width, int height) {
    QLabel *label = Controls::addLabel(form, name, QString(), left, top, width, height);
    label->setTextFormat(Qt::PlainText); // a title such as "<b>" is shown as typed
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAutoFillBackground(true);
    label->setStyleSheet(u"QLabel { background: white; }"_s);
    return label;
}
