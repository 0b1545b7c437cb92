#pragma once

#include "filelock.h"
#include "manifest.h"
#include "notako/core/status.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// The dated generations of the database in a folder of their own under
// "Back Up": one manifest file per generation ("2026-12-20_130837_123.gen",
// its local time), and pack files that hold every page once, compressed. A
// generation is written as packs first, then its manifest through a rename:
// a kill at any moment leaves every older generation as it was, and the next
// write removes what the killed one left. Only one program writes at a time.
namespace Backup {

struct Generation {
    QString name; // the manifest's file name without ".gen"
    QString path;
    QDateTime taken;                  // local time
    std::optional<Manifest> manifest; // empty when the manifest is damaged
    bool readable() const { return manifest.has_value(); }
};

// Records already found sound, with their page hashes, so checking many
// generations reads each record once.
using CheckedRecords = QHash<PageRef, QByteArray>;

class GenerationStore {
public:
    explicit GenerationStore(QString folder);
    // BackupDir + "/Generations".
    static QString folderIn(const QString &backupDir);
    const QString &folder() const { return m_folder; }

    // Every generation, newest first (reads the manifests only).
    QList<Generation> list() const;
    // Keeps writers out while the generations are checked, so that a pack
    // rewritten meanwhile is not taken for damage; null when the folder
    // cannot hold the lock (then checking goes on without it). Never held
    // by a program that writes the store itself meanwhile.
    std::unique_ptr<FileLock> lockForReading() const;
    // The newest generation that is not damaged, or none.
    std::optional<Generation> newestIntact() const;

    struct KeepResult {
        bool written = false; // false: the newest generation holds the same
        QString name;
    };
    // Keeps a sound database file (the checked backup) as a generation taken
    // at `now`, unless the newest generation holds the same data; then prunes
    // by the keep rule. Stops, leaving nothing, once `abandon` is set.
    Db::Status keep(const QString &databaseFile, const QDateTime &now,
                    const std::atomic_bool *abandon = nullptr, KeepResult *result = nullptr);

    // The checksums: every page is there and matches, and so does the whole.
    bool isIntact(const Generation &generation, CheckedRecords *checked = nullptr) const;
    // Writes a generation's database file to `target`, page by page checked,
    // and flushes it to the disk.
    Db::Status extract(const Generation &generation, const QString &target) const;

    // For tests and figures: the bytes the store takes on the disk, counted
    // in whole 4 KiB blocks as the file system gives them.
    qint64 diskUsage() const;

private:
    QString packPath(quint32 pack) const;
    QList<quint32> packIds() const;
    Db::Status writeGeneration(const QString &databaseFile, const QDateTime &now,
                               const std::atomic_bool *abandon, KeepResult *result);
    // Keeps `source`, which may be a copy of the restore's own in the folder.
    void removeLeftovers(const QList<Generation> &generations, const QString &source) const;
    void prune(const QDateTime &now) const;
    void collectGarbage() const;
    QString m_folder;
};

} // namespace Backup
