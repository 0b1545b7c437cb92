#include "formcontrols.h"

#include "notako/shell/twips.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

QPushButton *FormControls::addButton(QWidget *form, const QString &name, const QString &caption,
                                     int left, int top, int width, int height) {
    auto *button = new QPushButton(caption, form);
    button->setObjectName(name);
    button->setAutoDefault(false);
    Twips::place(button, left, top, width, height);
    return button;
}

QLabel *FormControls::addLabel(QWidget *form, const QString &name, const QString &caption, int left,
                               int top, int width, int height) {
    auto *label = new QLabel(caption, form);
    label->setObjectName(name);
    Twips::place(label, left, top, width, height);
    return label;
}

QLabel *FormControls::addValueLabel(QWidget *form, const QString &name, int left, int top,
                                    int width, int height) {
    QLabel *label = addLabel(form, name, QString(), left, top, width, height);
    label->setTextFormat(Qt::PlainText); // a title such as "<b>" is shown as typed
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAutoFillBackground(true);
    label->setStyleSheet(u"QLabel { background: white; }"_s);
    return label;
}
