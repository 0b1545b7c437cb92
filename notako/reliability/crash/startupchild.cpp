/*
 * Runs one application start in the given directory, finishes the backup check, then opens and
 * closes the register form for each album in turn. A scripted answerer gathers the message boxes
 * shown on the way; they are printed and, with the outcome, decide the exit code.
 */
#include "startupchild.h"

#include "notako/listening/cd_cicyo.h"
#include "notako/listening/registerforms.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/shellforms.h"
#include "notako/shell/startup.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The register opened for the album as the browser opens it, and closed.
bool closeRegister(qint64 album) {
    ProcessValues::SelectedAlbumId = album;
    Form *form = FormManager::instance().show(u"CD_CICYO"_s);
    if (!form || !QTest::qWaitForWindowActive(form) ||
        static_cast<CD_CICYO *>(form)->registerAlbumId() != album)
        return false;
    FormManager::instance().unload(u"CD_CICYO"_s);
    return !FormManager::instance().isLoaded(u"CD_CICYO"_s);
}

} // namespace

int runStartupChild(const QString &appDir, const QList<qint64> &registers) {
    Shell::setUpApplication(*qApp);
    Shell::registerForms();
    Listening::registerForms();
    MessageBox::ScriptedAnswerer answers;
    const bool started = Startup::runIn(appDir);
    BackupCheck::finish();
    bool closed = true;
    // closeRegister() stands before `closed`, so one failure doesn't keep later albums from being
    // tried; after a failed start none is.
    for (qint64 album : registers)
        closed = started && closeRegister(album) && closed;
    for (const MessageBox::Shown &box : answers.shown())
        std::printf("box: %s\n", qPrintable(box.text));
    FormManager::instance().resetForTests();
    if (!started)
        return 2;
    if (!closed)
        return 4;
    // 3 means boxes alone: a failed start (2) or a register not closed (4) has already returned.
    return answers.shown().isEmpty() ? 0 : 3;
}
