#include "databasefile.h"

#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

constexpr int BusyTimeoutMs = 5000;
// How long the fast copy waits for another program's write before it copies
// through the online backup instead.
constexpr int FastCopyWaitMs = 200;
constexpr auto PartialInfix = ".partial-";

db::Status fail(const QString &message) {
    return db::Status::failure(db::Status::Kind::Sql, message);
}

QString errorOf(sqlite3 *handle) {
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : u"out of memory"_s;
}

// A private connection for whole-file work, apart from the forms' shared one;
// closed however the function that opened it ends.
struct OwnedHandle {
    sqlite3 *handle = nullptr;
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;
    ~OwnedHandle() { sqlite3_close(handle); }
    int exec(const char *sql) const { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }
};

// Read-write without create: a missing database must stay missing, and a
// leftover journal can only be rolled back by a connection that may write.
db::Status openExisting(const QString &path, OwnedHandle &connection) {
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection.handle,
                                   SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return fail(u"cannot open %1: %2"_s.arg(path, errorOf(connection.handle)));
    sqlite3_busy_timeout(connection.handle, BusyTimeoutMs);
    return db::Status::success();
}

// A copy as it lies: no lock, no journal, no log.
db::Status openCopy(const QString &path, OwnedHandle &connection) {
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    const int rc = sqlite3_open_v2(uri.constData(), &connection.handle,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK)
        return fail(u"cannot open %1: %2"_s.arg(path, errorOf(connection.handle)));
    return db::Status::success();
}

db::Status checkHeader(const QString &path) {
    static const QByteArray header("SQLite format 3\0", 16);
    if (!QFileInfo(path).isFile())
        return fail(u"%1 does not exist"_s.arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"cannot read %1"_s.arg(path));
    if (file.read(header.size()) != header)
        return fail(u"%1 is not an SQLite database"_s.arg(path));
    return db::Status::success();
}

// The first column of every row of a statement.
db::Status firstColumn(sqlite3 *handle, const QString &sql, QStringList *values) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return fail(errorOf(handle));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        *values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? db::Status::success() : fail(errorOf(handle));
}

QStringList columnsOf(sqlite3 *handle, const QString &table) {
    QStringList columns;
    (void)firstColumn(
        handle, u"SELECT name FROM pragma_table_info(%1)"_s.arg(u"'"_s + table + u"'"_s), &columns);
    return columns;
}

// The columns of each table as the built-in schema defines them.
const QHash<QString, QStringList> &schemaColumns() {
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> result;
        OwnedHandle memory;
        if (sqlite3_open(":memory:", &memory.handle) != SQLITE_OK ||
            memory.exec(Schema::sql().toUtf8().constData()) != SQLITE_OK)
            return result;
        for (const QString &table : Schema::tableNames())
            result.insert(table, columnsOf(memory.handle, table));
        return result;
    }();
    return columns;
}

db::Status checkTables(sqlite3 *handle) {
    for (const QString &table : Schema::tableNames()) {
        const QStringList found = columnsOf(handle, table);
        if (found.isEmpty())
            return fail(u"the table %1 is missing"_s.arg(table));
        if (found != schemaColumns().value(table))
            return fail(u"the table %1 has the columns %2, not %3"_s.arg(
                table, found.join(u','), schemaColumns().value(table).join(u',')));
    }
    return db::Status::success();
}

db::Status checkIntegrity(sqlite3 *handle) {
    QStringList problems;
    if (db::Status status = firstColumn(handle, u"PRAGMA integrity_check"_s, &problems); !status)
        return status;
    if (problems != QStringList{u"ok"_s})
        return fail(u"integrity_check: %1"_s.arg(problems.mid(0, 5).join(u"; "_s)));
    return db::Status::success();
}

std::filesystem::path fsPath(const QString &path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

void removeCopy(const QString &path) {
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

// The file as it lies, read through SQLite's own handle on it: a second
// descriptor of ours would, when closed, drop the locks that keep it still.
db::Status copyFileAsItLies(sqlite3 *source, QFile &copy) {
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return fail(u"cannot reach the database file"_s);
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return fail(u"cannot read the database file's size"_s);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size; offset += chunk.size()) {
        const int length = int(qMin<sqlite3_int64>(chunk.size(), size - offset));
        if (file->pMethods->xRead(file, chunk.data(), length, offset) != SQLITE_OK)
            return fail(u"cannot read the database file"_s);
        // The log is empty, so the copy is a file of its own: its header says
        // it needs none (the file format's read and write versions 1, not 2).
        if (offset == 0 && length > 19 && chunk.at(18) == 2 && chunk.at(19) == 2)
            chunk[18] = chunk[19] = 1;
        if (copy.write(chunk.constData(), length) != length)
            return fail(u"cannot write %1: %2"_s.arg(copy.fileName(), copy.errorString()));
    }
    if (!copy.flush())
        return fail(u"cannot write %1: %2"_s.arg(copy.fileName(), copy.errorString()));
    return db::Status::success();
}

// The fast copy: empty the log, take the write lock, and copy the file if the
// log is still empty. False when that cannot be had (the caller falls back).
bool copyUnderWriteLock(const OwnedHandle &source, const QString &sourcePath, QFile &copy,
                        db::Status *status) {
    sqlite3_busy_timeout(source.handle, FastCopyWaitMs);
    (void)source.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const bool locked = source.exec("BEGIN IMMEDIATE") == SQLITE_OK;
    bool copied = false;
    if (locked) {
        const QFileInfo log(sourcePath + u"-wal"_s);
        if (!log.exists() || log.size() == 0) {
            *status = copyFileAsItLies(source.handle, copy);
            copied = true;
        }
        (void)source.exec("ROLLBACK");
    }
    sqlite3_busy_timeout(source.handle, BusyTimeoutMs);
    return copied;
}

db::Status onlineBackup(sqlite3 *source, const QString &copyPath) {
    OwnedHandle target;
    if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &target.handle,
                        SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(u"cannot open %1: %2"_s.arg(copyPath, errorOf(target.handle)));
    sqlite3_busy_timeout(target.handle, BusyTimeoutMs);
    sqlite3_backup *backup = sqlite3_backup_init(target.handle, "main", source, "main");
    if (!backup)
        return fail(errorOf(target.handle));
    // One step copies every page inside one read transaction on the source, so
    // the copy is the committed state at one moment, whatever other programs write.
    const int stepRc = sqlite3_backup_step(backup, -1);
    const int finishRc = sqlite3_backup_finish(backup);
    if (stepRc != SQLITE_DONE || finishRc != SQLITE_OK)
        return fail(u"backup: %1"_s.arg(errorOf(target.handle)));
    // The copy stands alone, as the file it copies does after NOTAKO closes.
    (void)target.exec("PRAGMA journal_mode=DELETE");
    return db::Status::success();
}

} // namespace

db::Status DatabaseFile::checkStructure(const QString &path) {
    if (db::Status header = checkHeader(path); !header)
        return header;
    OwnedHandle connection;
    if (db::Status opened = openExisting(path, connection); !opened)
        return opened;
    return checkTables(connection.handle);
}

db::Status DatabaseFile::checkSound(const QString &path, const std::atomic_bool *abandon) {
    if (db::Status header = checkHeader(path); !header)
        return header;
    OwnedHandle connection;
    if (db::Status opened = openCopy(path, connection); !opened)
        return opened;
    if (abandon) {
        const auto stopWhenAbandoned = [](void *flag) -> int {
            return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0;
        };
        sqlite3_progress_handler(connection.handle, 1000, stopWhenAbandoned,
                                 const_cast<std::atomic_bool *>(abandon));
        if (*abandon)
            return fail(u"the check was abandoned"_s);
    }
    if (db::Status tables = checkTables(connection.handle); !tables)
        return tables;
    return checkIntegrity(connection.handle);
}

db::Status DatabaseFile::copyToTemporary(const QString &source, const QString &target,
                                         QString *copyPath) {
    OwnedHandle connection;
    if (db::Status opened = openExisting(source, connection); !opened)
        return opened;
    const QFileInfo targetInfo(target);
    // The backup is overwritten: one that may not be written, or a folder in
    // its place, fails the start (the copy could never replace it).
    if (targetInfo.exists() && !targetInfo.isFile())
        return fail(u"%1 is not a file"_s.arg(target));
    if (targetInfo.exists() && !targetInfo.isWritable())
        return fail(u"%1 is read-only"_s.arg(target));
    QTemporaryFile copy(targetInfo.absoluteFilePath() + QLatin1String(PartialInfix) + u"XXXXXX"_s);
    copy.setAutoRemove(false);
    if (!copy.open())
        return fail(u"cannot write in %1"_s.arg(targetInfo.absolutePath()));
    *copyPath = copy.fileName();
    db::Status status;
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
    return db::Status::success();
}

db::Status DatabaseFile::replaceWithCopy(const QString &copyPath, const QString &target,
                                         const std::atomic_bool *abandon) {
    if (db::Status sound = checkSound(copyPath, abandon); !sound) {
        removeCopy(copyPath);
        return sound;
    }
    // Replaces the earlier backup in one step; it survives until here.
    std::error_code error;
    std::filesystem::rename(fsPath(copyPath), fsPath(target), error);
    if (error) {
        removeCopy(copyPath);
        return fail(
            u"cannot replace %1: %2"_s.arg(target, QString::fromStdString(error.message())));
    }
    return db::Status::success();
}

void DatabaseFile::removeLeftovers(const QString &target) {
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    // Temporary copies, also of the kind earlier versions named ".XXXXXX".
    const QRegularExpression leftover(u"^%1(\\.partial-\\w+|\\.\\w{6})(-journal|-wal|-shm)?$"_s.arg(
        QRegularExpression::escape(info.fileName())));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QString::fromLatin1(suffix));
}

db::Status DatabaseFile::backup(const QString &source, const QString &target) {
    if (db::Status structure = checkStructure(source); !structure)
        return structure;
    QString copyPath;
    if (db::Status copied = copyToTemporary(source, target, &copyPath); !copied)
        return copied;
    return replaceWithCopy(copyPath, target);
}
