#include "shellforms.h"

#include "appicon.h"
#include "cd_main.h"
#include "cd_version.h"
#include "fonts.h"
#include "formmanager.h"
#include "help.h"
#include "messagebox.h"
#include "notako/boundwidgets/comboaccessible.h"
#include "notako/core/failurereport.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's own texts (a text box's context menu, standard dialogs) speak Japanese
// like the rest of the program, whatever the machine's locale. Without the
// translation file they stay in English and the program starts all the same.
void installQtTranslation(QApplication &app) {
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void Shell::registerForms() {
    FormManager &manager = FormManager::instance();
    manager.registerForm(QStringLiteral("CD_MAIN"), [] { return new CD_MAIN; });
    manager.registerForm(QStringLiteral("CD_VERSION"), [] { return new CD_VERSION; });
}

void Shell::setUpApplication(QApplication &app) {
    installQtTranslation(app);
    QApplication::setApplicationName(MessageBox::applicationTitle());
    QApplication::setWindowIcon(AppIcon::icon());
    QApplication::setQuitOnLastWindowClosed(false);
    Fonts::installSubstitutions();
    QApplication::setFont(Fonts::standard());
    Help::install(app);
    Db::installComboAccessibility();
    Db::setFailureReporter(
        [](const QString &message) { MessageBox::show(message, MessageBox::ExclamationOk); });
}
