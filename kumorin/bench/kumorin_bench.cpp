// kumorin_bench DATABASE [--runs N]: the figures of docs/benchmarks.md for the
// report program, each beside a baseline of the same SQL through the sqlite3
// C API (the floor that no report over these rows can go below):
//   window   the window built and its first preview page drawn
//   pdf      the whole 音楽コレクション一覧 as a PDF by the real KUMORIN.exe
//            (a child process: its wall time and peak memory)
//   stats    the 統計 report laid out and its first page drawn
#include "pagepreview.h"
#include "qttranslation.h"
#include "report.h"
#include "reportwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace kumorin;

namespace {
// Takes its own copy, so the caller's order survives the sort. An even count gives the upper of
// the two middle values, not their mean: 5 runs pick index 2, and 4 runs pick index 2 as well. The
// vector must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Returns milliseconds. What the work creates inside itself is also destroyed inside the timed
// span, so teardown counts. Runs must be at least 1, or median() has nothing to index.
double timed(int runs, const std::function<void()> &work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Steps every row of each statement; the rows are not looked at.
void baseline(const QString &database, const std::vector<const char *> &statements) {
    sqlite3 *db = nullptr;
    // The "file:" form with its query part is understood because SQLITE_OPEN_URI is passed below.
    // The named variable keeps the bytes alive for the call.
    const QByteArray uri = "file:" + database.toUtf8() + "?mode=ro";
    sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // One transaction around the statements: the read lock taken by the first is held until
    // COMMIT, so they see the same state of the database.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const char *sql : statements) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        // Fetching the first column as text makes SQLite hand over a value for each row. Any
        // result other than a row ends the loop.
        while (sqlite3_step(statement) == SQLITE_ROW)
            (void)sqlite3_column_text(statement, 0);
        // Has to come before the close: sqlite3_close refuses a connection that still has
        // unfinalized statements.
        sqlite3_finalize(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The status is the raw one from wait4, to be taken apart with WIFEXITED and WEXITSTATUS; it is
// not the exit code itself.
struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// The first argument is the program's path as well as its argv[0]; execv does not search PATH for
// it.
ChildRun runChild(const QStringList &arguments) {
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    // These pointers lead into the arrays of bytes, so bytes has to be complete before they are
    // taken and must stay untouched until execv.
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    // The argument list is built before the fork, so the child has nothing to allocate and goes
    // straight to execv.
    const pid_t pid = fork();
    if (pid == 0) {
        // Returns only on failure. _exit then skips the exit handlers and stdio buffers copied
        // from the parent, which exit() would run and flush a second time; 127 is the shell's code
        // for a command that could not be run.
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    rusage usage{};
    // Waits for this one child and gets its resource usage, so the peak does not include the
    // benchmark's own memory.
    wait4(pid, &run.status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakMiB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    return run;
}
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    useJapanese(app);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"DATABASE"_s, u"a collection, e.g. from notako_generate"_s);
    parser.addOption({u"runs"_s, u"runs of the in-process figures (median)"_s, u"N"_s, u"5"_s});
    parser.addOption({u"program"_s, u"the KUMORIN.exe to run"_s, u"FILE"_s,
                      QCoreApplication::applicationDirPath() + u"/../bin/KUMORIN.exe"_s});
    parser.process(app);
    // showHelp ends the process with code 2, so the code below can rely on exactly one argument.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString database =
        QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    // A value that is no number converts to 0 and is raised to 1, which keeps the list of times
    // from being empty.
    const int runs = qMax(1, parser.value(u"runs"_s).toInt());

    // No event loop runs here: the preview's image is asked for directly, and a null one is
    // reported because the time would then not include a page.
    const double window = timed(runs, [&] {
        ReportWindow w(database);
        w.openDatabase();
        w.show();
        if (w.preview()->image().isNull())
            std::fprintf(stderr, "no first page\n");
    });
    const double windowBase = timed(runs, [&] {
        baseline(database,
                 {"SELECT COUNT(*) FROM 音楽コレクション",
                  "SELECT アルバムID, タイトル, アーティスト名, ジャンル, 収録メディア, 購入日 "
                  "FROM 音楽コレクション ORDER BY ｱｰﾃｨｽﾄﾒｲ, アルバムID LIMIT 50"});
    });
    std::printf("window with its first page      %8.0f ms   baseline SQL %6.1f ms\n", window,
                windowBase);

    // The order matters: layout() comes before paintPage(), and the painter is declared after the
    // image so that it is destroyed first.
    const double stats = timed(runs, [&] {
        ReportOptions options;
        options.kind = ReportKind::Statistics;
        const std::unique_ptr<Report> report = makeReport(options);
        QString error;
        const std::unique_ptr<Snapshot> db = Snapshot::open(database, &error);
        report->layout(*db);
        QImage page(1240, 1754, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        // The page is painted in points: A4 is 595.276 points wide, so the factor of about 2.083
        // spreads it over 1240 pixels, which is 150 dpi.
        painter.scale(1240 / 595.276, 1240 / 595.276);
        report->paintPage(*db, painter, 0);
    });
    const double statsBase = timed(runs, [&] {
        baseline(
            database,
            {"SELECT 日付 FROM 視聴日",
             "SELECT 音楽コレクション.ジャンル, SUM(視聴合計.合計) FROM 視聴合計 INNER JOIN "
             "音楽コレクション ON 視聴合計.アルバムID = 音楽コレクション.アルバムID WHERE "
             "視聴合計.日付ID = '総合' GROUP BY 1 ORDER BY 2 DESC, 1 LIMIT 10",
             "SELECT 音楽コレクション.アーティスト名, SUM(視聴合計.合計) FROM 視聴合計 INNER "
             "JOIN 音楽コレクション ON 視聴合計.アルバムID = 音楽コレクション.アルバムID "
             "WHERE 視聴合計.日付ID = '総合' GROUP BY 1 ORDER BY 2 DESC, 1 LIMIT 10",
             "SELECT ジャンル, COUNT(*) FROM 音楽コレクション GROUP BY 1 ORDER BY 2 DESC, 1 LIMIT "
             "10",
             "SELECT アーティスト名, COUNT(*) FROM 音楽コレクション GROUP BY 1 ORDER BY 2 DESC, 1 "
             "LIMIT 10",
             "SELECT substr(購入日, 1, 4), COUNT(*) FROM 音楽コレクション WHERE 購入日 GLOB "
             "'[0-9][0-9][0-9][0-9]*' GROUP BY 1 ORDER BY 1",
             "SELECT 収録メディア, COUNT(*) FROM 音楽コレクション GROUP BY 1 ORDER BY 2 DESC, 1",
             "SELECT COUNT(DISTINCT 日付), COUNT(*), COUNT(DISTINCT アルバムID) FROM 視聴日 "
             "WHERE 日付 >= '2026-01-01' AND 日付 <= '2026-12-31'",
             "SELECT アルバムID, MIN(日付) FROM 視聴日 GROUP BY アルバムID"});
    });
    std::printf("statistics, first page           %8.0f ms   baseline SQL %6.1f ms\n", stats,
                statsBase);

    // The directory and the PDF go when main returns, so the file's size is read before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"list.pdf"_s);
    // The options start with two dashes, so the program takes its command line path and opens no
    // window.
    const ChildRun list = runChild({parser.value(u"program"_s), u"--database"_s, database,
                                    u"--report"_s, u"collection"_s, u"--pdf"_s, pdf});
    // Measured once, as the child is; --runs has no effect on this pair.
    const double listBase = timed(1, [&] {
        baseline(database,
                 {"SELECT アルバムID, タイトル, アーティスト名, ジャンル, 収録メディア, 購入日 "
                  "FROM 音楽コレクション ORDER BY ｱｰﾃｨｽﾄﾒｲ, アルバムID"});
    });
    // The peak is in units of 1024 * 1024 bytes, the file size in millions of bytes. A child ended
    // by a signal has no exit code and shows as -1.
    std::printf("collection list as PDF (process) %8.1f s    peak %.0f MiB   %.1f MB file   "
                "exit %d   baseline SQL %6.1f ms\n",
                list.seconds, list.peakMiB, QFileInfo(pdf).size() / 1e6,
                WIFEXITED(list.status) ? WEXITSTATUS(list.status) : -1, listBase);
    return 0;
}
