/*
 * Pairs each form name with a factory; CD_WRITE shows and unloads CD_KYOKU by that same name.
 */
#include "registerforms.h"

#include "cd_kyoku.h"
#include "cd_write.h"

#include "notako/shell/formmanager.h"

void Albums::registerForms() {
    FormManager &manager = FormManager::instance();
    manager.registerForm(QStringLiteral("CD_WRITE"), [] { return new CD_WRITE; });
    manager.registerForm(QStringLiteral("CD_KYOKU"), [] { return new CD_KYOKU; });
}
