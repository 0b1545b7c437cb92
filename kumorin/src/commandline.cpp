/*
 * Turns the arguments into one PDF or CSV file and an exit code: 0 for success or help, 2 for
 * wrong usage, 1 when the output fails. runCommandLine() first checks which options are present,
 * then readOptions() converts their values, and only after that is the report made and written. A
 * usage error is therefore found before any output starts. Errors travel as text, and the first
 * one ends the run.
 */
#include "commandline.h"

#include "output.h"
#include "report.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// Written with fputs, so a percent sign in a file name or message is not taken for a format.
void print(FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Returns the exit code, so that callers can report and leave in one statement.
int usageError(const QString &text) {
    print(stderr, u"KUMORIN: "_s + text + u"\n（--help でオプションの一覧を表示します）"_s);
    return 2;
}

// An empty error means success; with an error set, the options may be only partly filled.
struct Parsed {
    ReportOptions options;
    QString error;
};

bool parseDate(const QString &text, QDate *date) {
    *date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    // A day that does not exist, such as 2024-02-30, fails as well. The target is overwritten even
    // then, so it must not be used after a failure.
    return date->isValid();
}

// The options' values into ReportOptions; the first fault is the error.
Parsed readOptions(const QCommandLineParser &parser) {
    Parsed parsed;
    ReportOptions &o = parsed.options;
    if (!reportKindFromCommandName(parser.value(u"report"_s), &o.kind)) {
        parsed.error = u"レポート名「%1」はありません。"_s.arg(parser.value(u"report"_s));
        return parsed;
    }
    o.landscape = parser.isSet(u"landscape"_s);
    const struct {
        const char16_t *option;
        AlbumSelection::Filter filter;
    } filters[] = {{u"genre", AlbumSelection::Filter::Genre},
                   {u"artist", AlbumSelection::Filter::Artist},
                   {u"medium", AlbumSelection::Filter::Medium},
                   {u"purchase-year", AlbumSelection::Filter::PurchaseYear}};
    // The options are visited in the table's order. With --genre and --artist both given, the
    // first sets the filter and the second finds it no longer at All, which is the error.
    for (const auto &filter : filters) {
        const QString name = QString::fromUtf16(filter.option);
        if (!parser.isSet(name))
            continue;
        if (o.selection.filter != AlbumSelection::Filter::All) {
            parsed.error =
                u"--genre、--artist、--medium、--purchase-year は一つだけ指定できます。"_s;
            return parsed;
        }
        o.selection.filter = filter.filter;
        o.selection.value = parser.value(name);
    }
    // Without --sort the second half is not evaluated and the default order stays.
    if (parser.isSet(u"sort"_s) &&
        !sortFromCommandName(parser.value(u"sort"_s), &o.selection.sort)) {
        parsed.error = u"並び順「%1」はありません。"_s.arg(parser.value(u"sort"_s));
        return parsed;
    }
    if (parser.isSet(u"columns"_s)) {
        // The given list replaces the default, in the order it was typed. Empty parts are skipped,
        // so a lone comma leaves no column at all, and CollectionReport then falls back to its own
        // three.
        o.columns.clear();
        for (const QString &name : parser.value(u"columns"_s).split(u',', Qt::SkipEmptyParts)) {
            const int column = int(albumColumns().indexOf(name.trimmed()));
            if (column < 0) {
                parsed.error = u"列「%1」はありません。"_s.arg(name);
                return parsed;
            }
            o.columns << column;
        }
    }
    bool ok = true;
    if (parser.isSet(u"album"_s)) {
        o.album = parser.value(u"album"_s).toLongLong(&ok);
        // AlbumReport takes only an ID above 0 as a single album, so 0 let through here would
        // print the whole selection. The flag catches text that is no number.
        if (!ok || o.album <= 0) {
            parsed.error = u"--album には 1 以上のアルバムIDを指定して下さい。"_s;
            return parsed;
        }
    }
    if (parser.isSet(u"year"_s)) {
        o.year = parser.value(u"year"_s).toInt(&ok);
        // Four digits are required: 97 is refused, not read as 1997.
        if (!ok || o.year < 1000 || o.year > 9999) {
            parsed.error = u"--year には西暦の年（例 1997）を指定して下さい。"_s;
            return parsed;
        }
        // Sets the period too, so that one option serves both the ranking and the statistics.
        o.period = periodKeyOfYear(o.year);
    }
    // Comes after --year on purpose of the result: with both given, this period replaces the one
    // derived from the year, while the year itself stays.
    if (parser.isSet(u"period"_s))
        o.period = parser.value(u"period"_s);
    if (parser.isSet(u"top"_s)) {
        o.top = parser.value(u"top"_s).toInt(&ok);
        if (!ok || (o.top != 10 && o.top != 100 && o.top != 1000)) {
            parsed.error = u"--top には 10、100 または 1000 を指定して下さい。"_s;
            return parsed;
        }
    }
    // A date is parsed only when its option is given; otherwise the value already in the options
    // remains.
    if ((parser.isSet(u"from"_s) && !parseDate(parser.value(u"from"_s), &o.from)) ||
        (parser.isSet(u"to"_s) && !parseDate(parser.value(u"to"_s), &o.to))) {
        parsed.error = u"日付は 2024-03-01 のように指定して下さい。"_s;
        return parsed;
    }
    return parsed;
}
} // namespace

// Looks beside the program, not in the current directory, so the place a script is started from
// does not matter.
QString defaultDatabasePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"ONBAKO.mdb"_s);
}

int runCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"ソラミクレポート：ノタコの音楽コレクションのレポートを印刷し、PDF や CSV に保存します。\n"
        u"オプションを付けずに起動するとウィンドウを開きます。\n"
        u"レポート名：collection（音楽コレクション一覧）、album（アルバム詳細）、"
        u"ranking（視聴ランキング）、history（視聴履歴）、statistics（統計）"_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"report"_s, u"書き出すレポート"_s, u"NAME"_s},
        {u"pdf"_s, u"PDF ファイルに書き出す"_s, u"FILE"_s},
        {u"csv"_s, u"表を CSV ファイルに書き出す（collection、ranking、history）"_s, u"FILE"_s},
        {u"database"_s, u"読み込むデータベース（既定：プログラムと同じフォルダーの ONBAKO.mdb）"_s,
         u"FILE"_s},
        {u"landscape"_s, u"用紙を横向きにする（既定は A4 縦）"_s},
        {u"genre"_s, u"collection、album：このジャンルのアルバムだけ"_s, u"GENRE"_s},
        {u"artist"_s, u"collection、album：このアーティストのアルバムだけ"_s, u"ARTIST"_s},
        {u"medium"_s, u"collection、album：この収録メディアのアルバムだけ"_s, u"MEDIUM"_s},
        {u"purchase-year"_s, u"collection、album：この年に購入したアルバムだけ"_s, u"YEAR"_s},
        {u"sort"_s,
         u"collection、album：並び順 reading（ｱｰﾃｨｽﾄﾒｲ、既定）、title、artist、number、purchase"_s,
         u"KEY"_s},
        {u"columns"_s, u"collection：表示する列（例 アルバムID,タイトル,アーティスト名）"_s,
         u"LIST"_s},
        {u"album"_s, u"album：このアルバムIDのアルバムだけ（既定は一覧の全アルバム）"_s, u"N"_s},
        {u"period"_s, u"ranking：期間（視聴合計の日付ID、既定は 総合）"_s, u"KEY"_s},
        {u"year"_s, u"ranking：この年の期間、statistics：月別と年間まとめの年"_s, u"YEAR"_s},
        {u"top"_s, u"ranking：上位 10、100 または 1000（既定 10）"_s, u"N"_s},
        {u"from"_s, u"history：この日から（YYYY-MM-DD、既定は今年の 1 月 1 日）"_s, u"DATE"_s},
        {u"to"_s, u"history：この日まで（YYYY-MM-DD、既定は今日）"_s, u"DATE"_s},
    });
    // parse() only reports a failure, where process() would print and exit by itself. Errors thus
    // keep this program's wording and code, but help has to be handled by hand below.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Asked before the checks for required options, so --help works alone.
    if (parser.isSet(u"help"_s)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            u"余分な引数があります：%1"_s.arg(parser.positionalArguments().join(u' ')));
    if (!parser.isSet(u"report"_s))
        return usageError(u"--report でレポートを指定して下さい。"_s);
    // Equal means both or neither, and both cases are refused.
    if (parser.isSet(u"pdf"_s) == parser.isSet(u"csv"_s))
        return usageError(u"--pdf か --csv のどちらか一つで書き出し先を指定して下さい。"_s);
    const Parsed parsed = readOptions(parser);
    if (!parsed.error.isEmpty())
        return usageError(parsed.error);

    const std::unique_ptr<Report> report = makeReport(parsed.options);
    const QString database =
        parser.isSet(u"database"_s) ? parser.value(u"database"_s) : defaultDatabasePath();
    OutputResult result;
    if (parser.isSet(u"csv"_s)) {
        // Tested before anything is written, so a report without a table leaves no CSV file
        // behind.
        if (!report->hasTable())
            return usageError(u"%1 は表のレポートではないため、CSV に書き出せません。"_s.arg(
                parser.value(u"report"_s)));
        result = writeCsv(*report, database, parser.value(u"csv"_s));
    } else {
        result = writePdf(*report, database, parser.value(u"pdf"_s));
    }
    if (!result.ok) {
        print(stderr, u"KUMORIN: "_s + result.error);
        return 1;
    }
    // Only a PDF is confirmed with its page count, which is read after the writing; a CSV run
    // succeeds silently.
    if (parser.isSet(u"pdf"_s))
        print(stdout, u"%1：%2 ページ"_s.arg(parser.value(u"pdf"_s)).arg(report->pageCount()));
    return 0;
}

} // namespace kumorin
