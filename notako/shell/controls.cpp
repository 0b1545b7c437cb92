/*
 * Creates plain buttons and labels as children of the given form, which then owns them, and gives
 * controls the names a screen reader speaks. A label made here can go to nameAfter() together with
 * the field beside it.
 */
#include "controls.h"

#include "twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPushButton *Controls::addButton(QWidget *form, const QString &name, const QString &caption,
                                 int left, int top, int width, int height) {
    auto *button = new QPushButton(caption, form);
    button->setObjectName(name);
    button->setAutoDefault(false);
    Twips::place(button, left, top, width, height);
    return button;
}

QLabel *Controls::addLabel(QWidget *form, const QString &name, const QString &caption, int left,
                           int top, int width, int height) {
    auto *label = new QLabel(caption, form);
    label->setObjectName(name);
    Twips::place(label, left, top, width, height);
    return label;
}

void Controls::nameAfter(QLabel *label, QWidget *control) {
    // The buddy also lets a mnemonic in the label's text move the focus to the control.
    label->setBuddy(control);
    name(control, label->text());
}

void Controls::name(QWidget *control, const QString &name) {
    control->setAccessibleName(name);
    // A combo's edit field and list are the field too.
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // Only an editable combo has a line edit; for others lineEdit() is null.
        if (combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
        combo->view()->setAccessibleName(name);
    }
}
