// The second half of the backup: the copy made durable, checked (unless its
// content passed the check before) and renamed over the earlier backup.
#include "databasefile.h"

#include "abandon.h"
#include "databasefileimpl.h"
#include "databasestructure.h"
#include "filecopy.h"
#include "logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;
using namespace DatabaseFile::Detail;

namespace {

// BLAKE2b reads at several hundred MB/s on one core, a fraction of what the
// integrity check costs, and no accidental change of the file keeps its hash.
constexpr auto HashAlgorithm = QCryptographicHash::Blake2b_256;
constexpr auto HashLabel = "BLAKE2b-256";

// A copy as it lies: no lock, no journal, no log.
Db::Status openCopy(const QString &path, OwnedHandle &connection) {
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    const int rc = sqlite3_open_v2(uri.constData(), &connection.handle,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK)
        return fail(u"%1 を開けません（%2）。"_s.arg(path, errorOf(connection.handle)));
    return Db::Status::success();
}

Db::Status checkIntegrity(sqlite3 *handle) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK)
        return fail(errorOf(handle));
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc == SQLITE_INTERRUPT)
        return fail(u"the check was abandoned"_s);
    if (rc != SQLITE_DONE)
        return fail(u"integrity_check: %1"_s.arg(errorOf(handle)));
    if (problems != QStringList{u"ok"_s})
        return fail(u"integrity_check: %1"_s.arg(problems.mid(0, 5).join(u"; "_s)));
    return Db::Status::success();
}

// The hash of a file's content as the record beside a backup writes it.
Db::Status hashOf(const QString &path, Db::Abandon *abandon, QByteArray *record) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    QCryptographicHash hash(HashAlgorithm);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 length;
    while ((length = file.read(chunk.data(), chunk.size())) > 0) {
        if (abandon && abandon->requested())
            return fail(u"the check was abandoned"_s);
        hash.addData(QByteArrayView(chunk.constData(), length));
    }
    if (length < 0)
        return fail(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    *record = QByteArray(HashLabel) + ' ' + hash.result().toHex() + '\n';
    return Db::Status::success();
}

QByteArray recordedHash(const QString &target) {
    QFile file(DatabaseFile::checkedHashPath(target));
    return file.open(QIODevice::ReadOnly) ? file.read(256) : QByteArray();
}

// Written whole or not at all (QSaveFile flushes before its rename); a record
// names content that passed the check, so a stale one is never unsound.
void recordHash(const QString &target, const QByteArray &record) {
    QSaveFile file(DatabaseFile::checkedHashPath(target));
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit())
        qCWarning(lcBackup).noquote() << "cannot record the checked content's hash in"
                                      << file.fileName() << ":" << file.errorString();
}

std::filesystem::path fsPath(const QString &path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

Db::Status DatabaseFile::checkSound(const QString &path, Db::Abandon *abandon) {
    if (Db::Status header = checkHeader(path); !header)
        return header;
    OwnedHandle connection;
    if (Db::Status opened = openCopy(path, connection); !opened)
        return opened;
    const Db::AttachedConnection attached(abandon, connection.handle);
    if (abandon && abandon->requested())
        return fail(u"the check was abandoned"_s);
    if (Db::Status tables = DatabaseStructure::checkTables(connection.handle); !tables)
        return tables;
    return checkIntegrity(connection.handle);
}

Db::Status DatabaseFile::replaceWithCopy(const QString &copyPath, const QString &target,
                                         Db::Abandon *abandon, bool *unchanged) {
    const auto removeAndFail = [&copyPath](const QString &message) {
        removeCopy(copyPath);
        return fail(message);
    };
    // On the disk before it is read back for the check and before the rename
    // makes it the backup: after a power cut the backup is whole or the old one.
    QString error;
    if (!FileCopy::flushFile(copyPath, abandon, &error))
        return removeAndFail(u"cannot flush %1: %2"_s.arg(copyPath, error));
    QByteArray hash;
    if (Db::Status hashed = hashOf(copyPath, abandon, &hash); !hashed)
        return removeAndFail(hashed.message());
    const bool same = hash == recordedHash(target);
    if (unchanged)
        *unchanged = same;
    if (!same) {
        if (Db::Status sound = checkSound(copyPath, abandon); !sound)
            return removeAndFail(sound.message());
    }
    if (abandon && abandon->requested())
        return removeAndFail(u"the check was abandoned"_s);
    // Replaces the earlier backup in one step; it survives until here.
    std::error_code renameError;
    std::filesystem::rename(fsPath(copyPath), fsPath(target), renameError);
    if (renameError)
        return removeAndFail(
            u"cannot replace %1: %2"_s.arg(target, QString::fromStdString(renameError.message())));
    const QString folder = QFileInfo(target).absolutePath();
    if (!FileCopy::flushFolder(folder, &error))
        qCWarning(lcBackup).noquote() << "cannot flush the folder" << folder << ":" << error;
    if (!same)
        recordHash(target, hash);
    return Db::Status::success();
}

QString DatabaseFile::lockPath(const QString &target) {
    return target + u".lock"_s;
}

QString DatabaseFile::checkedHashPath(const QString &target) {
    return target + u".checked"_s;
}

std::unique_ptr<QLockFile> DatabaseFile::lockBackup(const QString &target, bool *heldElsewhere) {
    auto lock = std::make_unique<QLockFile>(lockPath(target));
    // A check of a large collection takes minutes: only a lock whose program
    // has ended is stale, never one that is merely old.
    lock->setStaleLockTime(0);
    const bool locked = lock->tryLock(0);
    if (heldElsewhere)
        *heldElsewhere = !locked && lock->error() == QLockFile::LockFailedError;
    if (locked)
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        qCInfo(lcBackup).noquote()
            << "another start of NOTAKO is making the backup" << target << "; this one makes none";
    else
        qCWarning(lcBackup).noquote() << "cannot lock the backup" << lockPath(target);
    return nullptr;
}

void DatabaseFile::removeLeftovers(const QString &target) {
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    // Temporary copies, also of the kind earlier versions named ".XXXXXX", and
    // an unfinished record of the checked hash.
    const QRegularExpression leftover(
        u"^%1(\\.partial-\\w+|\\.\\w{6}|\\.checked\\.\\w{6})(-journal|-wal|-shm)?$"_s.arg(
            QRegularExpression::escape(info.fileName())));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch()) {
            qCDebug(lcBackup).noquote() << "removing the leftover" << dir.filePath(name);
            QFile::remove(dir.filePath(name));
        }
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QString::fromLatin1(suffix));
}
