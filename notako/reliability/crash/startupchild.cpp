#include "startupchild.h"

#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QApplication>

#include <cstdio>

int runStartupChild(const QString &appDir) {
    Shell::setUpApplication(*qApp);
    Shell::registerForms();
    MessageBox::ScriptedAnswerer answers;
    const bool started = Startup::runIn(appDir);
    BackupCheck::finish();
    for (const MessageBox::Shown &box : answers.shown())
        std::printf("box: %s\n", qPrintable(box.text));
    FormManager::instance().resetForTests();
    if (!started)
        return 2;
    return answers.shown().isEmpty() ? 0 : 3;
}
