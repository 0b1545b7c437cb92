/*
 * Carries a report to a PDF file, a printer or a CSV file. Each of the three ways opens its own
 * snapshot of the database; the two that produce pages call layout before they ask for the page
 * count, then share the loop in paintPages. Failed reads are noticed by asking the snapshot after
 * the work, and the outcome travels back in OutputResult with a message for the user.
 */
#include "output.h"

#include "report.h"
#include "snapshot.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// No margins here, because PageFormat already keeps its own inside the full sheet; a second set
// would shift the pages.
QPageLayout a4Layout(bool landscape) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QString cannotWrite(const QString &path) {
    return u"ファイル『"_s + path + u"』に書き込めませんでした。"_s;
}
} // namespace

OutputResult paintPages(Report &report, Snapshot &db, QPagedPaintDevice &device, int first,
                        int last, const Progress &progress) {
    OutputResult result;
    QPainter painter;
    if (!painter.begin(&device)) {
        result.error = u"印刷の準備が出来ませんでした。"_s;
        return result;
    }
    // Points of the page, whatever the device's resolution.
    const qreal scale = device.logicalDpiX() / 72.0;
    for (int page = first; page <= last; ++page) {
        // The painter begins on a first page that is already there, so newPage belongs only
        // between pages; calling it for the first would leave a blank sheet.
        if (page > first)
            device.newPage();
        // Scales multiply, so the last page's has to go first. At 600 dpi the scale is 600 / 72 =
        // 8.33, and the 595 points of A4's width become about 4960 device units.
        painter.resetTransform();
        painter.scale(scale, scale);
        report.paintPage(db, painter, page);
        if (db.failed()) {
            result.error = db.error();
            break;
        }
        // Counted within the range asked for: pages 3 to 5 report 1, 2 and 3 of 3. A false answer
        // after the last page still counts as cancelled.
        if (progress && !progress(page - first + 1, last - first + 1)) {
            result.cancelled = true;
            break;
        }
    }
    // end stands first so that it runs after an error or a cancel too; && would skip it further
    // along.
    result.ok = painter.end() && result.error.isEmpty() && !result.cancelled;
    return result;
}

OutputResult writePdf(Report &report, const QString &databasePath, const QString &pdfPath,
                      const Progress &progress) {
    OutputResult result;
    const std::unique_ptr<Snapshot> db = Snapshot::open(databasePath, &result.error);
    if (!db)
        return result;
    report.layout(*db);
    if (db->failed()) {
        result.error = db->error();
        return result;
    }
    // Written beside and renamed when whole: a cancelled or failed report
    // leaves no half file, and an earlier file of the name stays as it was.
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = cannotWrite(pdfPath);
        return result;
    }
    {
        // Lives only in this block, so the writer is gone before the file is committed or dropped.
        QPdfWriter writer(&file);
        writer.setCreator(u"ソラミクレポート"_s);
        writer.setTitle(report.title());
        writer.setResolution(600);
        writer.setPageLayout(a4Layout(report.format().landscape));
        result = paintPages(report, *db, writer, 0, report.pageCount() - 1, progress);
    }
    if (!result.ok) {
        file.cancelWriting();
        // Neither cancelled nor explained means that painter.end failed, which is reported as a
        // failure to write.
        if (!result.cancelled && result.error.isEmpty())
            result.error = cannotWrite(pdfPath);
        return result;
    }
    if (!file.commit())
        result = {false, false, cannotWrite(pdfPath)};
    return result;
}

OutputResult printReport(Report &report, const QString &databasePath, QPrinter &printer,
                         const Progress &progress) {
    OutputResult result;
    const std::unique_ptr<Snapshot> db = Snapshot::open(databasePath, &result.error);
    if (!db)
        return result;
    report.layout(*db);
    printer.setFullPage(true);
    printer.setPageLayout(a4Layout(report.format().landscape));
    int first = 0, last = report.pageCount() - 1;
    // The printer counts pages from 1, and a fromPage of 0 means that no range is set. Pages 3 to
    // 20 of a five-page report become first 2 and last 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() - 1, last);
    }
    return paintPages(report, *db, printer, first, last, progress);
}

OutputResult writeCsv(Report &report, const QString &databasePath, const QString &csvPath) {
    OutputResult result;
    const std::unique_ptr<Snapshot> db = Snapshot::open(databasePath, &result.error);
    if (!db)
        return result;
    QSaveFile file(csvPath);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = cannotWrite(csvPath);
        return result;
    }
    {
        // The stream buffers its text and flushes it when destroyed, so it has to go out of scope
        // before commit.
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out.setGenerateByteOrderMark(true);
        report.writeCsv(*db, out);
    }
    // A failed read can end the rows early, so this is asked before commit; otherwise a shortened
    // table would replace the earlier file.
    if (db->failed()) {
        file.cancelWriting();
        result.error = db->error();
        return result;
    }
    result.ok = file.commit();
    if (!result.ok)
        result.error = cannotWrite(csvPath);
    return result;
}

} // namespace kumorin
