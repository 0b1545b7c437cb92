#include "startup.h"

#include "backupcheck.h"
#include "formmanager.h"
#include "generationkeeping.h"
#include "messagebox.h"
#include "notako/core/databasefile.h"
#include "notako/core/logging.h"
#include "notako/core/schema.h"
#include "processvalues.h"
#include "session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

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
    ProcessValues::AppDir = appDir;
    ProcessValues::BackupDir = joinPath(ProcessValues::AppDir, u"Back Up"_s);
    ProcessValues::HelpFilePath = joinPath(ProcessValues::AppDir, u"NOTAKO.HLP"_s);
    ProcessValues::DatabasePath = joinPath(ProcessValues::AppDir, u"ONBAKO.mdb"_s);
}

namespace {

// A file written by an earlier version gets the indexes it lacks at its first
// start; one that cannot take them (read-only, locked) works on without.
void addMissingIndexes() {
    QStringList added;
    QString error;
    if (!Schema::addMissingIndexes(ProcessValues::DatabasePath, &added, &error))
        qCWarning(lcSchema).noquote() << "cannot add the indexes" << added << "to"
                                      << ProcessValues::DatabasePath << ":" << error;
    else if (!added.isEmpty())
        qCInfo(lcSchema).noquote()
            << "added the indexes" << added << "to" << ProcessValues::DatabasePath;
}

} // namespace

QString Startup::failureMessage() {
    return u"起動出来ません。ハードディスクの"_s + u'\r' + u"容量などを確認して下さい。"_s;
}

bool Startup::run() {
    return runIn(
        appDirFromExecutable(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
}

bool Startup::runIn(const QString &appDir) {
    setPaths(appDir);
    // The message names the cause on a line of its own, as a failed save does.
    const auto failed = [](const QString &cause) {
        qCWarning(lcStartup).noquote() << "cannot start:" << cause;
        MessageBox::show(failureMessage() + u"\r\n"_s + cause, MessageBox::PlainOk);
        return false;
    };
    // A plain file named "Back Up" counts as present; the copy into it fails.
    if (!QFileInfo::exists(ProcessValues::BackupDir) && !QDir().mkdir(ProcessValues::BackupDir))
        return failed(u"フォルダー %1 を作れません。"_s.arg(ProcessValues::BackupDir));
    const QString backup = joinPath(ProcessValues::BackupDir, u"ONBAKO.mdb"_s);
    // The copy is made before any form opens the database, from a file whose
    // tables the forms can work with; checking it takes longer and runs while
    // the user works, before it may replace the earlier backup.
    if (Db::Status structure = DatabaseFile::checkStructure(ProcessValues::DatabasePath);
        !structure) {
        // A file that cannot be used may be put back from a generation, and
        // the start goes on with that one.
        if (!GenerationKeeping::offerRestoreAtStartup())
            return failed(structure.message());
    }
    // Before the copy: opening it flushes the file, which waits long behind a
    // large copy being written to disk.
    Session::open();
    // Another start that is still making the backup keeps it: this start
    // makes none, and leaves that start's copy alone.
    bool heldElsewhere = false;
    std::unique_ptr<QLockFile> lock = DatabaseFile::lockBackup(backup, &heldElsewhere);
    QString copy;
    if (!heldElsewhere) {
        DatabaseFile::removeLeftovers(backup);
        if (Db::Status copied =
                DatabaseFile::copyToTemporary(ProcessValues::DatabasePath, backup, &copy);
            !copied) {
            Session::release();
            return failed(copied.message());
        }
    }
    GenerationKeeping::atStartup();
    addMissingIndexes();
    if (!FormManager::instance().show(u"CD_MAIN"_s)) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        Session::release();
        return failed(u"メインメニューを開けません。"_s);
    }
    FormManager::instance().setQuitWhenLastUnloaded(true);
    if (!copy.isEmpty())
        BackupCheck::start(copy, backup, std::move(lock));
    return true;
}
