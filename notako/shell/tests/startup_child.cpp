// One start of NOTAKO in a process of its own, for the tests of starts that
// meet: the start-up in the program directory it is given, "started 1" once
// the main menu shows (0 after the failure message), then the backup check
// waited for, each message box printed ("box " and its text), and "done".
#include "notako/shell/backupcheck.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Shell::setUpApplication(app);
    Shell::registerForms();
    MessageBox::ScriptedAnswerer answers;
    const bool started = Startup::runIn(QString::fromLocal8Bit(argv[1]));
    std::printf("started %d\n", started ? 1 : 0);
    std::fflush(stdout);
    BackupCheck::finish();
    for (const MessageBox::Shown &box : answers.shown())
        std::printf("box %s\n", qPrintable(QString(box.text).replace(u'\r', u' ')));
    std::puts("done");
    std::fflush(stdout);
    return 0;
}
