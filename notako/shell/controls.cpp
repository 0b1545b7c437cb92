#include "controls.h"

#include "twips.h"

#include <QLabel>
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
