#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace csvtool {

class Progress;

struct ExportReport {
    std::vector<std::pair<QString, qint64>> rowsPerFile;
    // Tracks, listening dates and totals of albums that were deleted.
    qint64 orphanRows = 0;
};

// Writes the four tables into `folder` (made when missing), one file each named
// after its table: a UTF-8 byte-order mark, a header of the column names, one
// record per row in key order, CR LF line ends. All four are read in one
// snapshot, so a program writing meanwhile cannot tear them apart. Returns an
// empty text on success, else what went wrong.
QString exportCollection(const QString &databasePath, const QString &folder, Progress &progress,
                         ExportReport *report);

} // namespace csvtool
