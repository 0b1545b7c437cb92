/*
 * Hands the form manager one factory per browse form; a form is built when its factory runs, and
 * the name given here must match the one callers pass to show().
 */
#include "registerforms.h"

#include "cd_prday.h"
#include "cd_print.h"
#include "cd_prkyo.h"
#include "cd_sakyo.h"
#include "cd_touro.h"

#include "notako/shell/formmanager.h"

void Browse::registerForms() {
    FormManager &manager = FormManager::instance();
    manager.registerForm(QStringLiteral("CD_TOURO"), [] { return new CD_TOURO; });
    manager.registerForm(QStringLiteral("CD_PRINT"), [] { return new CD_PRINT; });
    manager.registerForm(QStringLiteral("CD_PRKYO"), [] { return new CD_PRKYO; });
    manager.registerForm(QStringLiteral("CD_PRDAY"), [] { return new CD_PRDAY; });
    manager.registerForm(QStringLiteral("CD_SAKYO"), [] { return new CD_SAKYO; });
}
