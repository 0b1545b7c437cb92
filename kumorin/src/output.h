#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrinter;

namespace kumorin {

class Report;
class Snapshot;

// Told after each page (done of total); answering false stops the writing.
using Progress = std::function<bool(int done, int total)>;

struct OutputResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // for the user
};

// Lays the report out on one snapshot of the database and writes it, page by
// page, as a PDF file (A4, real text, charts as vectors). A file that cannot
// be finished is removed, so no half report is left behind.
OutputResult writePdf(Report &report, const QString &databasePath, const QString &pdfPath,
                      const Progress &progress = {});
// The same pages on a printer set up by the print dialog (its page range kept).
OutputResult printReport(Report &report, const QString &databasePath, QPrinter &printer,
                         const Progress &progress = {});
// The report's table as CSV: UTF-8 with a byte-order mark, so that spreadsheets
// read the Japanese, CR LF line ends.
OutputResult writeCsv(Report &report, const QString &databasePath, const QString &csvPath);

// Paints the pages first to last (0-based, inclusive) of a laid-out report on
// a device whose painter is set to points. Used by the three above.
OutputResult paintPages(Report &report, Snapshot &db, QPagedPaintDevice &device, int first,
                        int last, const Progress &progress);

} // namespace kumorin
