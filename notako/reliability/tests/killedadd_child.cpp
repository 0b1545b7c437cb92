// A NOTAKO process for the killed-add test: it starts in the program
// directory it is given, presses one form's add button, and is killed with
// SIGKILL by itself at the moment of its Nth write to the database, in the
// middle of the add.
//   killedadd_child DIR album N      追加 of the album entry form
//   killedadd_child DIR listening N  視聴日登録 of the listening-date register
// It ends with 0 when the add had fewer than N writes.
#include "notako/albums/registerforms.h"
#include "notako/core/connection.h"
#include "notako/listening/registerforms.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString form =
        QString::fromLocal8Bit(argv[2]) == u"album"_s ? u"CD_WRITE"_s : u"CD_CICYO"_s;
    const int killAt = QByteArray(argv[3]).toInt();
    Shell::setUpApplication(app);
    Shell::registerForms();
    Albums::registerForms();
    Listening::registerForms();
    MessageBox::ScriptedAnswerer answers; // a box would be a fault here
    if (!Startup::runIn(QString::fromLocal8Bit(argv[1])))
        return 1;
    ProcessValues::SelectedAlbumId = 1;
    Form *shown = FormManager::instance().show(form);
    if (!shown || !QTest::qWaitForWindowActive(shown))
        return 3;
    Db::Status status;
    const auto connection = Db::Connection::open(ProcessValues::DatabasePath, &status);
    if (!connection)
        return 4;
    int writes = 0;
    // Called by the database as the row is written, before it is committed.
    const QMetaObject::Connection hook =
        QObject::connect(connection.get(), &Db::Connection::tableChanged, [&writes, killAt] {
            if (++writes == killAt)
                ::kill(::getpid(), SIGKILL);
        });
    auto *add = shown->findChild<QAbstractButton *>(form == u"CD_WRITE"_s ? u"SSCommand5"_s
                                                                          : u"Command1"_s);
    if (!add)
        return 3;
    add->click();
    // Only the add's own writes count: what the program writes as it ends
    // (the register's totals upkeep) comes after a finished add.
    QObject::disconnect(hook);
    // As NOTAKO ends: the backup check stops before the statics it uses go.
    BackupCheck::finishBeforeExit();
    return answers.shown().isEmpty() ? 0 : 5;
}
