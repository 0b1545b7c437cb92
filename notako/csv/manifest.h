#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace CsvTool {

// The last file of an export: for each CSV file its rows, bytes and SHA-256,
// so an import can tell that the files are the ones one export wrote, whole
// and unchanged (`sha256sum` checks them by hand as well).
struct ManifestEntry {
    QString fileName;
    qint64 rows = 0;
    qint64 bytes = 0;
    QByteArray sha256; // hex
};

struct Manifest {
    std::vector<ManifestEntry> files;
    const ManifestEntry *find(const QString &fileName) const;
};

QString manifestFileName();

// The manifest's text (JSON).
QByteArray manifestText(const Manifest &manifest);

// Reads the manifest in `folder`. False with an empty error when there is
// none, false with the reason when it cannot be read.
bool readManifest(const QString &folder, Manifest *manifest, QString *error);

// Whether the file in `folder` is the one the manifest lists: empty, or why not.
QString checkAgainstManifest(const QString &folder, const ManifestEntry &entry);

} // namespace CsvTool
