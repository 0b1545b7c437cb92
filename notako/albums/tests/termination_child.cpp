// A NOTAKO process for the termination test: it starts in the program
// directory it is given, opens the album entry form, types a title without
// saving it, says "ready" and waits to be ended.
#include "notako/albums/registerforms.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/shell/termination.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Shell::setUpApplication(app);
    Shell::registerForms();
    Albums::registerForms();
    Termination::closeFormsOnRequest();
    if (!Startup::runIn(QString::fromLocal8Bit(argv[1])))
        return 1;
    Form *albums = FormManager::instance().show(QStringLiteral("CD_WRITE"));
    auto *title = albums ? albums->findChild<QLineEdit *>(QStringLiteral("Text1")) : nullptr;
    if (!title)
        return 3;
    QTest::keyClicks(title, QStringLiteral("typed before the end"));
    std::puts("ready");
    std::fflush(stdout);
    const int status = QApplication::exec();
    BackupCheck::finishBeforeExit();
    return status;
}
