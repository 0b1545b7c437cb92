#include "form.h"

#include "appicon.h"
#include "formmanager.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

Form::Form(const QString &name, QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
    setWindowIcon(AppIcon::icon());
    // The forms of NOTAKO have no maximise button; each sets its caption.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void Form::closeEvent(QCloseEvent *event) {
    FormManager &manager = FormManager::instance();
    if (manager.form(objectName()) != this) {
        event->accept();
        return;
    }
    // The manager hides and destroys the form itself.
    event->ignore();
    manager.unload(objectName());
}

void Form::keyPressEvent(QKeyEvent *event) {
    // A button leaves these keys to its window.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto *button = qobject_cast<QAbstractButton *>(focusWidget());
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && button && button->isEnabled()) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
