#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace CsvTool {

class Progress;

struct ExportOptions {
    // Each table also as a workbook for spreadsheets, every cell text.
    bool xlsx = false;
};

struct ExportReport {
    std::vector<std::pair<QString, qint64>> rowsPerFile;
    // Tracks, listening dates and totals of albums that were deleted.
    qint64 orphanRows = 0;
};

// Writes the four tables into `folder`, one file each named after its table:
// a UTF-8 byte-order mark, a header of the column names, one record per row
// in key order, CR LF line ends; then the manifest with each file's rows and
// checksum. All four are read in one snapshot, so a program writing meanwhile
// cannot tear them apart, and the folder is replaced as a whole: it holds the
// earlier export until the new one is complete on the disk (see ExportFolder).
// Returns an empty text on success, else what went wrong.
QString exportCollection(const QString &databasePath, const QString &folder,
                         const ExportOptions &options, Progress &progress, ExportReport *report);

} // namespace CsvTool
