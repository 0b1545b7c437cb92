#include "startup.h"

#include "backupcheck.h"
#include "formmanager.h"
#include "generationkeeping.h"
#include "messagebox.h"
#include "notako/db/databasefile.h"
#include "processvalues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString Startup::appDirFromExecutable(const QString &nativePath) {
    qsizetype last = nativePath.lastIndexOf(u'/');
    if (!nativePath.startsWith(u'/'))
        last = qMax(last, nativePath.lastIndexOf(u'\\'));
    return last < 0 ? QString() : nativePath.left(last);
}

QString Startup::joinPath(const QString &dir, const QString &name) {
    return dir + QDir::separator() + name;
}

void Startup::setPaths(const QString &appDir) {
    AppDir = appDir;
    BackupDir = joinPath(AppDir, u"Back Up"_s);
    HelpFilePath = joinPath(AppDir, u"NOTAKO.HLP"_s);
    DatabasePath = joinPath(AppDir, u"ONBAKO.mdb"_s);
}

QString Startup::failureMessage() {
    return u"起動出来ません。ハードディスクの"_s + u'\r' + u"容量などを確認して下さい。"_s;
}

bool Startup::run() {
    return runIn(
        appDirFromExecutable(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
}

bool Startup::runIn(const QString &appDir) {
    setPaths(appDir);
    const auto failed = [] {
        MessageBox::show(failureMessage(), MessageBox::PlainOk);
        return false;
    };
    // A plain file named "Back Up" counts as present; the copy into it fails.
    if (!QFileInfo::exists(BackupDir) && !QDir().mkdir(BackupDir))
        return failed();
    const QString backup = joinPath(BackupDir, u"ONBAKO.mdb"_s);
    DatabaseFile::removeLeftovers(backup);
    // The copy is made before any form opens the database, from a file whose
    // tables the forms can work with; checking it takes longer and runs while
    // the user works, before it may replace the earlier backup.
    if (!DatabaseFile::checkStructure(DatabasePath) && !GenerationKeeping::offerRestoreAtStartup())
        return failed();
    QString copy;
    if (!DatabaseFile::copyToTemporary(DatabasePath, backup, &copy))
        return failed();
    GenerationKeeping::atStartup();
    if (!FormManager::instance().show(u"CD_MAIN"_s)) {
        QFile::remove(copy);
        return failed();
    }
    FormManager::instance().setQuitWhenLastUnloaded(true);
    BackupCheck::start(copy, backup);
    return true;
}
