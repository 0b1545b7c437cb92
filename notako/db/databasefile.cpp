#include "databasefile.h"

#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

constexpr int BusyTimeoutMs = 5000;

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

db::Status checkHeader(const QString &path) {
    static const QByteArray header("SQLite format 3\0", 16);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"cannot read %1"_s.arg(path));
    if (file.read(header.size()) != header)
        return fail(u"%1 is not an SQLite database"_s.arg(path));
    return db::Status::success();
}

// quick_check and the four tables, on an open connection.
db::Status checkContents(sqlite3 *handle) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
        return fail(errorOf(handle));
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return fail(errorOf(handle));
    if (problems != QStringList{u"ok"_s})
        return fail(u"quick_check: %1"_s.arg(problems.join(u"; "_s)));

    if (sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt,
                           nullptr) != SQLITE_OK)
        return fail(errorOf(handle));
    QSet<QString> tables;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        tables.insert(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return fail(errorOf(handle));
    for (const QString &table : Schema::tableNames()) {
        if (!tables.contains(table))
            return fail(u"the table %1 is missing"_s.arg(table));
    }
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
    QFile::remove(path);
    QFile::remove(path + u"-journal"_s);
}

db::Status copyInto(sqlite3 *source, const QString &copyPath) {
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
    return db::Status::success();
}

// Opens a database that must be sound: the file, its header, a clean
// quick_check and the four tables.
db::Status openSound(const QString &path, OwnedHandle &connection) {
    if (!QFileInfo(path).isFile())
        return fail(u"%1 does not exist"_s.arg(path));
    if (db::Status header = checkHeader(path); !header)
        return header;
    if (db::Status opened = openExisting(path, connection); !opened)
        return opened;
    return checkContents(connection.handle);
}

} // namespace

db::Status DatabaseFile::checkSound(const QString &path) {
    OwnedHandle connection;
    return openSound(path, connection);
}

db::Status DatabaseFile::backup(const QString &source, const QString &target) {
    OwnedHandle connection;
    if (db::Status sound = openSound(source, connection); !sound)
        return sound;

    const QFileInfo targetInfo(target);
    QString copyPath;
    {
        QTemporaryFile file(
            targetInfo.absoluteDir().filePath(targetInfo.fileName() + u".XXXXXX"_s));
        file.setAutoRemove(false);
        if (!file.open())
            return fail(u"cannot write in %1"_s.arg(targetInfo.absolutePath()));
        copyPath = file.fileName();
    }
    db::Status copied = copyInto(connection.handle, copyPath);
    if (copied)
        copied = checkSound(copyPath);
    if (!copied) {
        removeCopy(copyPath);
        return copied;
    }
    // A copy, so it keeps the database's permissions, not the temporary file's.
    QFile::setPermissions(copyPath, QFileInfo(source).permissions());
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
