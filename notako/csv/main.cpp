// notako-csv: the collection to and from plain CSV files, for spreadsheets and
// for moving to a fresh database.
#include "exporter.h"
#include "importer.h"
#include "progress.h"
#include "tables.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// UTF-8 whatever the locale. The line end is added here, so callers pass text without one.
void say(std::FILE *stream, const QString &text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

void listRows(const std::vector<std::pair<QString, qint64>> &rowsPerFile) {
    for (const auto &[file, rows] : rowsPerFile)
        say(stdout, u"  %1  %2 行"_s.arg(file).arg(CsvTool::grouped(rows)));
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"notako-csv"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"NOTAKO のコレクション（音楽コレクション・収録曲・視聴日・視聴合計）を CSV ファイルに"
        u"書き出し、CSV ファイルから空のデータベースに取り込みます。\n\n"
        u"  export DATABASE FOLDER   四つの表を FOLDER に書き出す（UTF-8、BOM 付き）。FOLDER は\n"
        u"                           丸ごと入れ替わる（空のフォルダーか前の書き出しに限る）\n"
        u"  import DATABASE FOLDER   FOLDER の四つのファイルを DATABASE に取り込む"_s);
    parser.addHelpOption();
    const QCommandLineOption keepOrphans(
        u"keep-orphans"_s,
        u"import: 音楽コレクション.csv にないアルバムの行（削除したアルバムの収録曲・視聴日・"
        u"視聴合計）も取り込む"_s);
    parser.addOption(keepOrphans);
    const QCommandLineOption xlsx(
        u"xlsx"_s,
        u"export: 表ごとに表計算ソフト用のブック（.xlsx、すべてのセルが文字列）も書く"_s);
    parser.addOption(xlsx);
    parser.addPositionalArgument(u"command"_s, u"export または import"_s);
    parser.addPositionalArgument(u"DATABASE"_s, u"データベースファイル（ONBAKO.mdb）"_s);
    parser.addPositionalArgument(u"FOLDER"_s, u"CSV ファイルのフォルダ"_s);
    // Ends the program itself on --help and on an unknown option, so the code below runs only with
    // options that parsed.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (args.size() != 3 || (command != u"export"_s && command != u"import"_s)) {
        say(stderr, u"使い方: notako-csv export|import DATABASE FOLDER（詳しくは --help）"_s);
        // Exit codes: 2 for a wrong call, before the database or folder is touched, 1 for an
        // export or import that failed, 0 for success.
        return 2;
    }
    const QString database = args.at(1);
    const QString folder = args.at(2);
    // Progress goes to the error stream, so standard output carries only the summary and can be
    // redirected.
    CsvTool::Progress progress(CsvTool::Progress::terminalOrNull(stderr));
    QElapsedTimer timer;
    timer.start();

    QString error;
    if (command == u"export"_s) {
        // Each branch reads only its own option: --keep-orphans with export, or --xlsx with
        // import, is accepted and changes nothing.
        CsvTool::ExportOptions options;
        options.xlsx = parser.isSet(xlsx);
        CsvTool::ExportReport report;
        error = CsvTool::exportCollection(database, folder, options, progress, &report);
        if (error.isEmpty()) {
            // Elapsed milliseconds are shown as seconds with one decimal: 2340 prints as 2.3.
            say(stdout, u"%1 に書き出しました（%2 秒）:"_s.arg(folder).arg(
                            double(timer.elapsed()) / 1000, 0, 'f', 1));
            listRows(report.rowsPerFile);
            // A notice, not a failure: it goes to the error stream and the exit code stays 0.
            if (report.orphanRows > 0)
                say(stderr, u"注意: 削除されたアルバムの行が %1 行あります。取り込むときは "
                            u"--keep-orphans を付けてください。"_s.arg(report.orphanRows));
        }
    } else {
        CsvTool::ImportOptions options;
        options.keepOrphans = parser.isSet(keepOrphans);
        CsvTool::ImportReport report;
        error = CsvTool::importCollection(database, folder, options, progress, &report);
        if (error.isEmpty()) {
            say(stdout, u"%1 に取り込みました（%2 秒）:"_s.arg(database).arg(
                            double(timer.elapsed()) / 1000, 0, 'f', 1));
            listRows(report.rowsPerFile);
            // False can only mean that no manifest was there: one that is unreadable or does not
            // match its files makes the import fail before this point.
            say(stdout, report.checkedByManifest
                            ? u"ファイルは manifest.json のとおり、書き出したときのままでした。"_s
                            : u"manifest.json がないので、値を一つずつ確かめました。"_s);
        } else {
            // Added for import alone. It relies on importCollection doing its inserts in one
            // transaction and removing a database it made itself; committing in parts would make
            // this sentence untrue.
            error += u"\nデータベースは変わっていません。"_s;
        }
    }
    if (!error.isEmpty()) {
        say(stderr, u"notako-csv: "_s + error);
        return 1;
    }
    return 0;
}
