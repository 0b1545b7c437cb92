/*
 * Hands the form manager a name and a factory for each of two forms, to call later.
 */
#include "registerforms.h"

#include "cd_cicyo.h"
#include "cd_runki.h"

#include "notako/shell/formmanager.h"

void Listening::registerForms() {
    FormManager &manager = FormManager::instance();
    manager.registerForm(QStringLiteral("CD_CICYO"), [] { return new CD_CICYO; });
    manager.registerForm(QStringLiteral("CD_RUNKI"), [] { return new CD_RUNKI; });
}
