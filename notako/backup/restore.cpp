/*
 * Replaces the database with a generation by way of a checked partial file and one final rename.
 * restore() first takes the running marker for itself, then extracts and checks the partial file,
 * has keepCurrent() save the present database, and locks that with ExclusiveDatabase for the
 * rename. Each early return after the extraction began removes the partial file. The Outcome tells
 * a caller whether the generation or something around it was at fault, and message() words it for
 * the user.
 */
#include "restore.h"

#include "durablefile.h"
#include "runningmarker.h"

#include "notako/core/databasefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Backup {

namespace {

Restore::Result outcome(Restore::Outcome kind, const QString &detail = {}) {
    return {kind, detail};
}

// Keeps the database as it is now: a copy of it, checked, as a generation.
// A file that cannot be read as a database is moved into the folder instead.
Db::Status keepCurrent(const QString &databasePath, GenerationStore &store, const QDateTime &now) {
    // With no database there is nothing to lose, and the restore simply puts one in place.
    if (!QFileInfo::exists(databasePath))
        return Db::Status::success();
    if (DatabaseFile::checkStructure(databasePath)) {
        QString copy;
        const bool sound =
            DatabaseFile::copyToTemporary(databasePath,
                                          QDir(store.folder()).filePath(u"current.mdb"_s), &copy) &&
            DatabaseFile::checkSound(copy);
        // A copy that failed or is not sound is not kept as a generation; the code goes on to set
        // the original aside below.
        const Db::Status kept = sound ? store.keep(copy, now) : Db::Status::success();
        if (!copy.isEmpty())
            QFile::remove(copy);
        // For a sound copy the result of keep() is final: if it failed, the restore stops and the
        // database stays where it is.
        if (sound)
            return kept;
    }
    // At 21:04:05 on 2026-12-19 the name becomes ONBAKO-damaged-2026-12-19_210405.mdb.
    const QString aside =
        QDir(store.folder())
            .filePath(u"ONBAKO-damaged-%1.mdb"_s.arg(now.toString(u"yyyy-MM-dd_HHmmss"_s)));
    return Durable::rename(databasePath, aside);
}

// Holds the database so that no program opens it while it is replaced: its
// log written back and removed, and an exclusive lock. Fails while any other
// connection has it open.
class ExclusiveDatabase {
public:
    // Opened without the create flag, so a missing file fails here and is not made as an empty
    // database.
    explicit ExclusiveDatabase(const QString &path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            return;
        // The journal mode is changed first because SQLite cannot change it inside a transaction.
        m_held = journalModeIsDelete() &&
                 sqlite3_exec(m_handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The handle is closed even when opening failed, since SQLite may hand one out with the error;
    // closing null does nothing.
    ~ExclusiveDatabase() {
        if (m_held)
            sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_handle);
    }
    bool held() const { return m_held; }

private:
    bool journalModeIsDelete() {
        sqlite3_stmt *statement = nullptr;
        bool done = false;
        if (sqlite3_prepare_v2(m_handle, "PRAGMA journal_mode=DELETE", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            done = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                            "delete") == 0;
        sqlite3_finalize(statement);
        return done;
    }
    sqlite3 *m_handle = nullptr;
    bool m_held = false;
};

} // namespace

// Lies beside the database, so the last rename stays within one folder.
QString Restore::partialPath(const QString &databasePath) {
    return databasePath + u".restoring"_s + QLatin1String(Durable::PartialSuffix);
}

Restore::Result Restore::restore(const QString &databasePath, const QString &backupDir,
                                 const Generation &generation, const QDateTime &now) {
    GenerationStore store(GenerationStore::folderIn(backupDir));
    // Held until this function returns, which covers every step below.
    RunningMarker::ExclusiveUse alone(store.folder());
    if (!alone.acquired())
        return outcome(Outcome::NotakoRuns);

    const QString partial = partialPath(databasePath);
    QFile::remove(partial);
    // InvalidValue is reported as damage, any other error as a failed write; the terminal program
    // tries another generation only after damage.
    if (Db::Status extracted = store.extract(generation, partial); !extracted) {
        QFile::remove(partial);
        return outcome(extracted.kind() == Db::Status::Kind::InvalidValue ? Outcome::Damaged
                                                                          : Outcome::Failed,
                       extracted.message());
    }
    if (Db::Status sound = DatabaseFile::checkSound(partial); !sound) {
        QFile::remove(partial);
        return outcome(Outcome::Damaged, sound.message());
    }
    if (QFileInfo::exists(databasePath)) {
        // The partial file will take the database's place, so it takes over its permissions too.
        QFile::setPermissions(partial, QFileInfo(databasePath).permissions());
        // A database that another program has open cannot be replaced (its
        // log would be applied to the restored file); test before keeping it.
        if (DatabaseFile::checkStructure(databasePath) && !ExclusiveDatabase(databasePath).held()) {
            QFile::remove(partial);
            return outcome(Outcome::DatabaseInUse);
        }
    }
    // The trial lock above ended with its condition, so the database can be read and copied here.
    // A failure ends the restore before anything is renamed over it.
    if (Db::Status kept = keepCurrent(databasePath, store, now); !kept) {
        QFile::remove(partial);
        return outcome(Outcome::Failed, kept.message());
    }
    // Asked again, because keepCurrent() may have moved a damaged database away. Then there is
    // nothing to lock, and an ExclusiveDatabase that holds nothing is no obstacle.
    const bool present = QFileInfo::exists(databasePath);
    // Another program could have opened the database since the trial, so it is locked anew, and
    // this object lives on past the rename.
    ExclusiveDatabase database(databasePath);
    if (present && !database.held()) {
        QFile::remove(partial);
        return outcome(Outcome::DatabaseInUse);
    }
    if (Db::Status renamed = Durable::rename(partial, databasePath); !renamed) {
        QFile::remove(partial);
        return outcome(Outcome::Failed, renamed.message());
    }
    return outcome(Outcome::Restored);
}

QString Restore::shownDate(const QDateTime &taken) {
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(taken, u"yyyy年M月d日 H:mm"_s);
}

// `result.detail` is left out here; the terminal program prints it itself.
QString Restore::message(const Result &result, const Generation &generation, bool fromNotako) {
    const QString when = shownDate(generation.taken);
    switch (result.outcome) {
    case Outcome::Restored:
        return u"データベースを %1 の状態に戻しました。"_s.arg(when);
    case Outcome::NotakoRuns:
        return fromNotako ? u"ほかのノタコが起動しているため、復元できません。"_s + u"\r\n"_s +
                                u"そのノタコを終了してから、もう一度やり直して下さい。"_s
                          : u"ノタコが起動しているため、復元できません。"_s + u"\r\n"_s +
                                u"ノタコを終了してから、もう一度やり直して下さい。"_s;
    case Outcome::DatabaseInUse:
        return u"他のプログラムがデータベース ONBAKO.mdb を使用中のため、復元できません。"_s +
               u"\r\n"_s + u"そのプログラムを終了してから、もう一度やり直して下さい。"_s;
    case Outcome::Damaged:
        return u"%1 のバックアップは壊れているため、復元できません。"_s.arg(when);
    case Outcome::Failed:
        break;
    }
    return u"復元できませんでした。ハードディスクの容量などを確認して下さい。"_s;
}

} // namespace Backup
