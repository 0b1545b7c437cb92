/*
 * Ties the backup generations to the program's run. At the start it marks the program as running
 * and, if the database is unusable, offers the newest intact generation. Later the backup check's
 * thread keeps the checked copy, and a failure there is left in a flag guarded by a mutex, which
 * the GUI thread collects and reports, since a box may be shown only there.
 */
#include "generationkeeping.h"

#include "messagebox.h"
#include "notako/backup/generationstore.h"
#include "notako/backup/restore.h"
#include "notako/backup/runningmarker.h"
#include "processvalues.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <mutex>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Guards g_failed, which is set on the check's thread and read and cleared on the GUI thread.
std::mutex g_outcomeMutex;
bool g_failed = false;
std::function<QDateTime()> g_clock;

QString generationsFolder() {
    return Backup::GenerationStore::folderIn(ProcessValues::BackupDir);
}

// A database that another program holds locked is not damaged: the start
// ends as it always has, and nothing is offered.
bool lockedByAnotherProgram(const QString &path) {
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY,
                             nullptr);
    // Opening alone does not read the file, so a lock shows up only with a first query; counting
    // the schema rows forces that read.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // SQLite can hand out a handle even when opening fails, so it is closed on both paths; closing
    // a null handle does nothing.
    sqlite3_close(handle);
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

} // namespace

QDateTime GenerationKeeping::now() {
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void GenerationKeeping::setClockForTests(std::function<QDateTime()> clock) {
    g_clock = std::move(clock);
}

void GenerationKeeping::atStartup() {
    (void)Backup::RunningMarker::holdForThisProgram(generationsFolder());
    QFile::remove(Backup::Restore::partialPath(ProcessValues::DatabasePath));
}

void GenerationKeeping::keepCheckedBackup(const QString &backup, const std::atomic_bool *abandon) {
    // The folder is derived from the backup's own location, so the generations lie beside the file
    // being kept.
    Backup::GenerationStore store(
        Backup::GenerationStore::folderIn(QFileInfo(backup).absolutePath()));
    // Of the unsuccessful results, a busy store and a keep given up through `abandon` are not
    // recorded as failures.
    const Db::Status kept = store.keep(backup, now(), abandon);
    // Another NOTAKO writing at the same time keeps the same backup.
    if (!kept && kept.kind() != Db::Status::Kind::Busy && !(abandon && *abandon)) {
        const std::lock_guard<std::mutex> lock(g_outcomeMutex);
        g_failed = true;
    }
}

void GenerationKeeping::tellOutcome() {
    {
        // The lock ends with this block, before the box opens; held longer, it could block the
        // check's thread until the user answers.
        const std::lock_guard<std::mutex> lock(g_outcomeMutex);
        if (!g_failed)
            return;
        g_failed = false;
    }
    MessageBox::show(failedMessage(), MessageBox::ExclamationOk);
}

QString GenerationKeeping::failedMessage() {
    return u"データベースのバックアップを世代として保存できませんでした。"_s + u"\r\n"_s +
           u"ハードディスクの容量などを確認して下さい。"_s + u"\r\n"_s +
           u"これまでの世代と「Back Up」フォルダーのバックアップはそのまま残っています。"_s;
}

bool GenerationKeeping::offerRestoreAtStartup() {
    // A missing file cannot be locked, so it goes straight on to the offer.
    if (QFileInfo::exists(ProcessValues::DatabasePath) &&
        lockedByAnotherProgram(ProcessValues::DatabasePath))
        return false;
    const Backup::GenerationStore store(generationsFolder());
    const std::optional<Backup::Generation> newest = store.newestIntact();
    if (!newest)
        return false;
    // Groups the digits of the counts, so 1234 albums read as 1,234.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QString question =
        u"データベース ONBAKO.mdb が壊れているか、読み込めません。"_s + u"\r\n"_s +
        u"%1 のバックアップ（アルバム %2 件、視聴 %3 件）に戻しますか？"_s.arg(
            Backup::Restore::shownDate(newest->taken), japanese.toString(newest->manifest->albums),
            japanese.toString(newest->manifest->listenings)) +
        u"\r\n"_s + u"「いいえ」を選ぶと、ノタコを終了します。"_s;
    if (MessageBox::show(question, MessageBox::QuestionYesNo) != MessageBox::Answer::Yes)
        return false;
    // The result is told in a box whether or not it worked, but only Restored lets the start go
    // on.
    const Backup::Restore::Result result = Backup::Restore::restore(
        ProcessValues::DatabasePath, ProcessValues::BackupDir, *newest, now());
    const bool restored = result.outcome == Backup::Restore::Outcome::Restored;
    MessageBox::show(Backup::Restore::message(result, *newest, true),
                     restored ? MessageBox::PlainOk : MessageBox::ExclamationOk);
    return restored;
}
