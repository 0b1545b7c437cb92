#include "form.h"

#include "appicon.h"
#include "formmanager.h"

#include <QCloseEvent>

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
