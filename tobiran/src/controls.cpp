/*
 * Creates the labels, buttons and text boxes of a form from positions and sizes in twips. Each add
 * function makes its control as a child of the form, which then owns it, and hands it to one
 * shared helper for name, geometry and font. The password box is a text box with a masking echo
 * mode on top.
 */
#include "controls.h"

#include "formgeometry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tobiran {

namespace {

// A template so that each caller gets its own control type back. The rectangle goes to setGeometry
// as it is, so twipsRect has to be applied before the call.
template <typename Control>
Control *place(Control *control, const QString &name, const QRect &twipsGeometry,
               const std::optional<QFont> &font) {
    control->setObjectName(name);
    control->setGeometry(twipsGeometry);
    if (font)
        control->setFont(*font);
    return control;
}

} // namespace

Qt::WindowFlags formWindowFlags() {
    // CustomizeWindowHint switches off the default title bar hints, so the window gets just the
    // ones listed here.
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, int left, int top,
                 int width, int height, const std::optional<QFont> &font) {
    auto *label = new QLabel(caption, form);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return place(label, name, twipsRect(left, top, width, height), font);
}

QPushButton *addButton(QWidget *form, const QString &name, const QString &caption, int left,
                       int top, int width, int height, const std::optional<QFont> &font) {
    auto *button = new QPushButton(caption, form);
    // Return and Enter press the focused button, as Space does.
    button->setAutoDefault(true);
    return place(button, name, twipsRect(left, top, width, height), font);
}

QLineEdit *addTextBox(QWidget *form, const QString &name, int left, int top, int width, int height,
                      const std::optional<QFont> &font) {
    return place(new QLineEdit(form), name, twipsRect(left, top, width, height), font);
}

void nameAfter(QLabel *label, QWidget *control) {
    label->setBuddy(control);
    // The text is copied now: a caption changed later needs another call.
    control->setAccessibleName(label->text());
}

QLineEdit *addPasswordBox(QWidget *form, const QString &name, int left, int top, int width,
                          int height, const std::optional<QFont> &font) {
    QLineEdit *box = addTextBox(form, name, left, top, width, height, font);
    box->setEchoMode(QLineEdit::Password);
    // 42 is the character code of "*".
    box->setStyleSheet(u"QLineEdit { lineedit-password-character: 42; }"_s);
    return box;
}

} // namespace tobiran
