/*
 * Writes and renames files so that the result lasts. A Status counts as true on success, and
 * writeFile() chains its steps on that: write a temporary file, syncFile() it, then rename() it
 * over the target, which ends in syncFolder(). The order matters, because a rename ahead of the
 * data could leave a complete name on an incomplete file.
 */
#include "durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace Backup {

Db::Status Durable::fail(const QString &message) {
    return Db::Status::failure(Db::Status::Kind::Sql, message);
}

Db::Status Durable::syncFile(QFile &file) {
    // Qt's own buffer goes to the system first; without this the call below would flush a file
    // that still lacks its last bytes.
    if (!file.flush())
        return fail(u"cannot write %1: %2"_s.arg(file.fileName(), file.errorString()));
#ifdef Q_OS_WIN
    const bool synced =
        FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    if (!synced)
        return fail(u"cannot flush %1 to the disk"_s.arg(file.fileName()));
    return Db::Status::success();
}

void Durable::syncFolder(const QString &folder) {
#ifndef Q_OS_WIN
    // Windows flushes a folder's entries with the file; elsewhere the folder
    // is a file of its own.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

Db::Status Durable::rename(const QString &from, const QString &to) {
    // std::filesystem::rename replaces an existing target, where QFile::rename would refuse;
    // passing an error code makes it report failure instead of throwing.
    std::error_code error;
#ifdef Q_OS_WIN
    std::filesystem::rename(from.toStdWString(), to.toStdWString(), error);
#else
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(to).toStdString(), error);
#endif
    if (error)
        return fail(
            u"cannot rename %1 to %2: %3"_s.arg(from, to, QString::fromStdString(error.message())));
    syncFolder(QFileInfo(to).absolutePath());
    return Db::Status::success();
}

Db::Status Durable::writeFile(const QString &path, const QByteArray &bytes) {
    const QString partial = path + QLatin1String(PartialSuffix);
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(u"cannot write %1: %2"_s.arg(partial, file.errorString()));
    Db::Status status = file.write(bytes) == bytes.size()
                            ? syncFile(file)
                            : fail(u"cannot write %1: %2"_s.arg(partial, file.errorString()));
    // Windows does not rename a file that Qt still holds open, so it closes first.
    file.close();
    if (status)
        status = rename(partial, path);
    // Covers a failed write, flush or rename alike; whatever stood at `path` has not been replaced
    // then.
    if (!status)
        QFile::remove(partial);
    return status;
}

} // namespace Backup
