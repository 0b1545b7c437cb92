#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace CsvTool {

// Why writing `path` failed (`error`: the system's error number), in the
// words the user reads; a full disk is named.
QString writeProblem(int error, const QString &path);

// One file of an export, written unbuffered so every failure is seen where it
// happens, counted and checksummed as it goes, and flushed to the disk at the end.
class ExportFile {
public:
    explicit ExportFile(const QString &path);
    bool open();
    bool write(const char *data, std::size_t size);
    // Flushes the file to the disk and closes it.
    bool finish();
    QString error() const { return writeProblem(m_errno, m_file.fileName()); }
    qint64 bytes() const { return m_bytes; }
    QByteArray sha256() const { return m_hash.result().toHex(); }

private:
    QFile m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_bytes = 0;
    int m_errno = 0;
};

// The folder of an export, replaced as a whole. The new files are written
// into a staging folder beside it and swapped into its place only when all of
// them are on the disk, so the folder always holds one complete export: the
// earlier one until the swap, the new one after it, never a mix. A folder that
// holds anything but an export's files is left alone.
class ExportFolder {
public:
    // `names`: the files an export may leave in the folder.
    ExportFolder(const QString &folder, QStringList names);
    ~ExportFolder();
    ExportFolder(const ExportFolder &) = delete;
    ExportFolder &operator=(const ExportFolder &) = delete;

    // Checks the folder, keeps other exports to it out and makes the staging
    // folder (clearing what a killed export left). Empty on success.
    QString prepare();
    QString stagingPath() const { return m_staging; }
    QString path() const { return m_folder; }
    // Puts the staging folder in the folder's place and removes the earlier set.
    QString commit();

private:
    QString m_folder;
    QStringList m_names;
    QString m_staging;
    QString m_old;
    std::unique_ptr<QLockFile> m_lock;
    bool m_committed = false;
};

} // namespace CsvTool
