#include "shellforms.h"

#include "appicon.h"
#include "cd_main.h"
#include "cd_version.h"
#include "fonts.h"
#include "formmanager.h"
#include "help.h"
#include "messagebox.h"
#include "notako/db/failurereport.h"

#include <QApplication>

void Shell::registerForms() {
    FormManager &manager = FormManager::instance();
    manager.registerForm(QStringLiteral("CD_MAIN"), [] { return new CD_MAIN; });
    manager.registerForm(QStringLiteral("CD_VERSION"), [] { return new CD_VERSION; });
}

void Shell::setUpApplication(QApplication &app) {
    QApplication::setApplicationName(MessageBox::applicationTitle());
    QApplication::setWindowIcon(AppIcon::icon());
    QApplication::setQuitOnLastWindowClosed(false);
    Fonts::installSubstitutions();
    QApplication::setFont(Fonts::standard());
    Help::install(app);
    db::setFailureReporter(
        [](const QString &message) { MessageBox::show(message, MessageBox::ExclamationOk); });
}
