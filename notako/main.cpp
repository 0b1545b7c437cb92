#include "allforms.h"
#include "notako/core/totalsupkeep.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/shell/termination.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Shell::setUpApplication(app);
    registerAllForms();
    Termination::closeFormsOnRequest();
    // After the failure message no form is open: end with a failure status.
    if (!Startup::run())
        return 1;
    // Totals whose upkeep failed in an earlier session are counted again.
    (void)Listening::RecountRemembered(ProcessValues::DatabasePath);
    const int status = QApplication::exec();
    BackupCheck::finishBeforeExit();
    return status;
}
