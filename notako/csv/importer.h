#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace CsvTool {

class Progress;

struct ImportOptions {
    // Take tracks, listening dates and totals whose album is not in the album
    // file: what a collection keeps of the albums deleted from it.
    bool keepOrphans = false;
};

struct ImportReport {
    std::vector<std::pair<QString, qint64>> rowsPerFile;
    // The files were the ones their export's manifest lists (else each value was checked).
    bool checkedByManifest = false;
};

// Reads the four files of an export from `folder` into the database at
// `databasePath`, which must be empty (checked under the write lock); a
// database is made from the schema when none is there. A folder with the
// export's manifest must hold exactly the files it lists; files without one
// must keep the value rules (ValueRules). All or nothing: the first bad row
// stops the import with its file, line and reason, and the database file is
// left byte for byte as it was (one that this import made is removed again).
// Returns an empty text on success.
QString importCollection(const QString &databasePath, const QString &folder,
                         const ImportOptions &options, Progress &progress, ImportReport *report);

} // namespace CsvTool
