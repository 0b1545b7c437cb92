#include "databasefile.h"

#include "databasefileimpl.h"
#include "databasestructure.h"
#include "filecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;
using namespace DatabaseFile::Detail;

namespace {

// How long the fast copy waits for another program's write before it copies
// through the online backup instead.
constexpr int FastCopyWaitMs = 200;
constexpr auto PartialInfix = ".partial-";

// Read-write without create: a missing database must stay missing, and a
// leftover journal can only be rolled back by a connection that may write.
Db::Status openExisting(const QString &path, OwnedHandle &connection) {
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection.handle,
                                   SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return fail(
            u"データベース %1 を開けません（%2）。"_s.arg(path, errorOf(connection.handle)));
    sqlite3_busy_timeout(connection.handle, BusyTimeoutMs);
    return Db::Status::success();
}

// The log is empty, so the copy is a file of its own: its header says it needs
// none (the file format's read and write versions 1, not 2).
Db::Status markStandingAlone(QFile &copy) {
    if (!copy.seek(18))
        return fail(copy.errorString());
    const QByteArray versions = copy.read(2);
    if (versions == QByteArray("\2\2", 2) && !(copy.seek(18) && copy.write("\1\1", 2) == 2))
        return fail(u"%1 に書き込めません（%2）。"_s.arg(copy.fileName(), copy.errorString()));
    return Db::Status::success();
}

// The file as it lies, read through SQLite's own handle on it: a second
// descriptor of ours would, when closed, drop the locks that keep it still.
Db::Status copyThroughSqlite(sqlite3_file *file, sqlite3_int64 size, QFile &copy) {
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size; offset += chunk.size()) {
        const int length = int(qMin<sqlite3_int64>(chunk.size(), size - offset));
        if (file->pMethods->xRead(file, chunk.data(), length, offset) != SQLITE_OK)
            return fail(u"データベースを読み込めません。"_s);
        if (copy.write(chunk.constData(), length) != length)
            return fail(u"%1 に書き込めません（%2）。"_s.arg(copy.fileName(), copy.errorString()));
    }
    return copy.flush()
               ? Db::Status::success()
               : fail(u"%1 に書き込めません（%2）。"_s.arg(copy.fileName(), copy.errorString()));
}

Db::Status copyFileAsItLies(sqlite3 *source, const QString &sourcePath, QFile &copy) {
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return fail(u"データベースのファイルに届きません。"_s);
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return fail(u"データベースの大きさを読めません。"_s);
    // SQLite's descriptor, shared, never closed by us.
    const int from = FileCopy::descriptorOf(sourcePath);
    QString error;
    const FileCopy::Outcome kernel =
        from < 0 ? FileCopy::Outcome::Unavailable
                 : FileCopy::copyInKernel(from, copy.handle(), size, &error);
    if (kernel == FileCopy::Outcome::Failed)
        return fail(u"%1 に書き込めません（%2）。"_s.arg(copy.fileName(), error));
    if (kernel == FileCopy::Outcome::Unavailable) {
        if (Db::Status status = copyThroughSqlite(file, size, copy); !status)
            return status;
    }
    return markStandingAlone(copy);
}

// The fast copy: empty the log, take the write lock, and copy the file if the
// log is still empty. False when that cannot be had (the caller falls back).
bool copyUnderWriteLock(const OwnedHandle &source, const QString &sourcePath, QFile &copy,
                        Db::Status *status) {
    sqlite3_busy_timeout(source.handle, FastCopyWaitMs);
    (void)source.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const bool locked = source.exec("BEGIN IMMEDIATE") == SQLITE_OK;
    bool copied = false;
    if (locked) {
        const QFileInfo log(sourcePath + u"-wal"_s);
        if (!log.exists() || log.size() == 0) {
            *status = copyFileAsItLies(source.handle, sourcePath, copy);
            copied = true;
        }
        (void)source.exec("ROLLBACK");
    }
    sqlite3_busy_timeout(source.handle, BusyTimeoutMs);
    return copied;
}

Db::Status onlineBackup(sqlite3 *source, const QString &copyPath) {
    OwnedHandle target;
    if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &target.handle,
                        SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(u"%1 を開けません（%2）。"_s.arg(copyPath, errorOf(target.handle)));
    sqlite3_busy_timeout(target.handle, BusyTimeoutMs);
    sqlite3_backup *backup = sqlite3_backup_init(target.handle, "main", source, "main");
    if (!backup)
        return fail(errorOf(target.handle));
    // One step copies every page inside one read transaction on the source, so
    // the copy is the committed state at one moment, whatever other programs write.
    const int stepRc = sqlite3_backup_step(backup, -1);
    const int finishRc = sqlite3_backup_finish(backup);
    if (stepRc != SQLITE_DONE || finishRc != SQLITE_OK)
        return fail(u"バックアップを作れません（%1）。"_s.arg(errorOf(target.handle)));
    // The copy stands alone, as the file it copies does after NOTAKO closes.
    (void)target.exec("PRAGMA journal_mode=DELETE");
    return Db::Status::success();
}

} // namespace

QString DatabaseFile::Detail::errorOf(sqlite3 *handle) {
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : u"out of memory"_s;
}

Db::Status DatabaseFile::Detail::checkHeader(const QString &path) {
    static const QByteArray header("SQLite format 3\0", 16);
    if (!QFileInfo(path).isFile())
        return fail(u"データベース %1 がありません。"_s.arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"データベース %1 を読み込めません（%2）。"_s.arg(path, file.errorString()));
    if (file.read(header.size()) != header)
        return fail(u"%1 はデータベースではありません。"_s.arg(path));
    return Db::Status::success();
}

void DatabaseFile::Detail::removeCopy(const QString &path) {
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

Db::Status DatabaseFile::checkStructure(const QString &path) {
    if (Db::Status header = checkHeader(path); !header)
        return header;
    OwnedHandle connection;
    if (Db::Status opened = openExisting(path, connection); !opened)
        return opened;
    return DatabaseStructure::checkTables(connection.handle);
}

Db::Status DatabaseFile::copyToTemporary(const QString &source, const QString &target,
                                         QString *copyPath) {
    OwnedHandle connection;
    if (Db::Status opened = openExisting(source, connection); !opened)
        return opened;
    const QFileInfo targetInfo(target);
    // The backup is overwritten: one that may not be written, or a folder in
    // its place, fails the start (the copy could never replace it).
    if (targetInfo.exists() && !targetInfo.isFile())
        return fail(u"バックアップ %1 がファイルではありません。"_s.arg(target));
    if (targetInfo.exists() && !targetInfo.isWritable())
        return fail(u"バックアップ %1 は読み取り専用です。"_s.arg(target));
    QTemporaryFile copy(targetInfo.absoluteFilePath() + QLatin1String(PartialInfix) + u"XXXXXX"_s);
    copy.setAutoRemove(false);
    if (!copy.open())
        return fail(u"フォルダー %1 に書き込めません（%2）。"_s.arg(targetInfo.absolutePath(),
                                                                    copy.errorString()));
    *copyPath = copy.fileName();
    Db::Status status;
    if (!copyUnderWriteLock(connection, source, copy, &status)) {
        copy.close();
        status = onlineBackup(connection.handle, *copyPath);
    }
    copy.close();
    if (!status) {
        removeCopy(*copyPath);
        return status;
    }
    // A copy, so it keeps the database's permissions, not the temporary file's;
    // but its owner may always write it: a backup made read-only from a
    // read-only database could never be replaced, and no later start would work.
    QFile::setPermissions(*copyPath, QFileInfo(source).permissions() | QFileDevice::WriteOwner);
    return Db::Status::success();
}

Db::Status DatabaseFile::backup(const QString &source, const QString &target) {
    bool heldElsewhere = false;
    const std::unique_ptr<QLockFile> lock = lockBackup(target, &heldElsewhere);
    if (heldElsewhere)
        return fail(u"他のプログラムがバックアップ %1 を作っています。"_s.arg(target));
    removeLeftovers(target);
    if (Db::Status structure = checkStructure(source); !structure)
        return structure;
    QString copyPath;
    if (Db::Status copied = copyToTemporary(source, target, &copyPath); !copied)
        return copied;
    return replaceWithCopy(copyPath, target);
}
