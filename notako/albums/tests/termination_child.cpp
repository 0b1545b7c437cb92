// A NOTAKO process for the termination test: it starts in the program
// directory it is given, opens the album entry form, types a title without
// saving it, says "ready" and waits to be ended.
//   termination_child DIR           as above
//   termination_child DIR delete    then presses 削除 and says "asking" once
//                                   the confirmation waits for its answer
//   termination_child DIR errno     then raises SIGTERM at itself many times,
//                                   says whether errno survived each, and ends
#include "notako/albums/registerforms.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"
#include "notako/shell/termination.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

void say(const char *what) {
    std::puts(what);
    std::fflush(stdout);
}

// Far more requests than the signal pipe holds: a handler that blocked on a
// full pipe would never return.
void raiseAndCheckErrno() {
    bool kept = true;
    for (int i = 0; i < 20000 && kept; ++i) {
        errno = EDOM;
        ::raise(SIGTERM);
        kept = errno == EDOM;
    }
    say(kept ? "errno kept" : "errno changed");
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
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
    if (mode == QLatin1String("delete")) {
        auto *remove = albums->findChild<QAbstractButton *>(QStringLiteral("SSCommand6"));
        if (!remove)
            return 3;
        QTimer::singleShot(0, remove, &QAbstractButton::click);
        auto *watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, [watch] {
            if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                watch->stop();
                say("asking");
            }
        });
        watch->start(10);
    } else if (mode == QLatin1String("errno")) {
        raiseAndCheckErrno();
    } else {
        say("ready");
    }
    const int status = QApplication::exec();
    BackupCheck::finishBeforeExit();
    return status;
}
