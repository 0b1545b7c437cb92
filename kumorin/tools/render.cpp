// kumorin_render DIR [--database FILE] [--album N] [--year YEAR]: draws the
// window and the first page of each report into PNG files in DIR, to look at
// them and for the README. Run it offscreen (QT_QPA_PLATFORM=offscreen).
#include "commandline.h"
#include "qttranslation.h"
#include "report.h"
#include "reportwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QListWidget>
#include <QPainter>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kumorin;

namespace {
// One page at 110 dots an inch, as it would come out of the printer.
bool renderPage(const ReportOptions &options, const QString &database, const QString &file) {
    // Each page gets its own report and its own snapshot. If the database can't be opened, the
    // reason goes to stderr and no file is written.
    const std::unique_ptr<Report> report = makeReport(options);
    QString error;
    const std::unique_ptr<Snapshot> db = Snapshot::open(database, &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    report->layout(*db);
    // Page sizes are in points, 72 to the inch: a page of 595 by 842 becomes 909 by 1286 pixels.
    // The painter gets the same scale, so paintPage() keeps drawing in points.
    const qreal scale = 110.0 / 72;
    QImage page((report->format().size() * scale).toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    report->paintPage(*db, painter, 0);
    painter.end();
    return page.save(file);
}
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    useJapanese(app);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"DIR"_s, u"where the PNG files go"_s);
    parser.addOptions({{u"database"_s, u"the collection"_s, u"FILE"_s, defaultDatabasePath()},
                       {u"album"_s, u"the album of アルバム詳細"_s, u"N"_s, u"1"_s},
                       {u"year"_s, u"the year of 統計"_s, u"YEAR"_s, u"0"_s}});
    parser.process(app);
    // showHelp() ends the process with code 2, so constFirst() below always has an element.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QDir dir(parser.positionalArguments().constFirst());
    const QString database = parser.value(u"database"_s);
    bool ok = QDir().mkpath(dir.path());

    for (int kind = 0; kind < 5; ++kind) {
        ReportOptions options;
        options.kind = ReportKind(kind);
        options.album = parser.value(u"album"_s).toLongLong();
        options.year = parser.value(u"year"_s).toInt();
        // History takes a span of dates: 2024 becomes 1 January to 31 December 2024. Year 0, the
        // default, leaves the dates as they were.
        if (options.kind == ReportKind::History && options.year > 0) {
            options.from = QDate(options.year, 1, 1);
            options.to = QDate(options.year, 12, 31);
        }
        const QString file =
            dir.filePath(u"kumorin-"_s + reportCommandName(options.kind) + u".png"_s);
        // renderPage() stands before ok, so one failed page does not keep the later ones from
        // being drawn.
        ok = renderPage(options, database, file) && ok;
    }
    ReportWindow window(database);
    window.resize(1180, 820);
    if (!window.openDatabase())
        return 1;
    window.show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    ok = window.grab().save(dir.filePath(u"kumorin-window.png"_s)) && ok;
    // Row 4 is the statistics report, the last of the five.
    window.findChild<QListWidget *>(u"reports"_s)->setCurrentRow(4);
    QApplication::processEvents();
    ok = window.grab().save(dir.filePath(u"kumorin-window-statistics.png"_s)) && ok;
    return ok ? 0 : 1;
}
