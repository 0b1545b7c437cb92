// notako_generate: writes a large collection database for benchmarks and trials.
#include "generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

// Exits with 0 when the file is written, 1 when Generator::generate() reports an error and 2 when
// the command line is wrong.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Writes a collection database (from the schema) filled with plausible albums, tracks, "
        u"listening dates and their totals. The same options and seed give the same file. "
        u"Tracks and listenings default to 12 and 10 per album."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"DATABASE"_s, u"the file to write; it must not exist"_s);
    const Generator::Options defaults;
    const QCommandLineOption albums(u"albums"_s, u"number of albums"_s, u"N"_s,
                                    QString::number(defaults.albums));
    // Tracks and listenings get no default value here, which is how number() tells that they were
    // left out and takes the count derived from the albums.
    const QCommandLineOption tracks(u"tracks"_s, u"number of tracks"_s, u"N"_s);
    const QCommandLineOption listenings(u"listenings"_s, u"number of listening dates"_s, u"N"_s);
    const QCommandLineOption years(u"years"_s, u"years the listenings span"_s, u"N"_s,
                                   QString::number(defaults.years));
    const QCommandLineOption lastYear(u"last-year"_s, u"the last year of listenings"_s, u"YEAR"_s,
                                      QString::number(defaults.lastYear));
    const QCommandLineOption heavy(u"heavy"_s, u"listenings of the one much-played album"_s, u"N"_s,
                                   QString::number(defaults.heavyListenings));
    const QCommandLineOption seed(u"seed"_s, u"seed of the made-up texts and counts"_s, u"S"_s,
                                  QString::number(defaults.seed));
    parser.addOptions({albums, tracks, listenings, years, lastYear, heavy, seed});
    parser.process(app);
    // showHelp() ends the process, so the code after it can count on exactly one path.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    bool ok = true;
    // Bad input is gathered in ok while the value is returned regardless, so ok must be checked
    // before the options are used. An option with a default is parsed from that default's text,
    // and its fallback plays no part.
    const auto number = [&](const QCommandLineOption &option, qint64 fallback) {
        if (!parser.isSet(option) && option.defaultValues().isEmpty())
            return fallback;
        bool valid = false;
        const qint64 value = parser.value(option).toLongLong(&valid);
        // The upper limit keeps each accepted value, and the largest derived track count of 12 *
        // 100000000 = 1.2 billion, inside an int, so the casts below lose nothing.
        ok = ok && valid && value >= 0 && value <= 100000000;
        return value;
    };
    Generator::Options options;
    // Albums must be read first, as the next two fallbacks are multiples of it: --albums 1000
    // alone gives 12000 tracks and 10000 listenings.
    options.albums = int(number(albums, 0));
    options.tracks = int(number(tracks, 12LL * options.albums));
    options.listenings = int(number(listenings, 10LL * options.albums));
    options.years = int(number(years, 0));
    options.lastYear = int(number(lastYear, 0));
    options.heavyListenings = int(number(heavy, 0));
    options.seed = quint64(number(seed, 0));
    if (!ok) {
        std::fprintf(stderr, "notako_generate: every count must be a whole number >= 0\n");
        return 2;
    }

    const QString path = parser.positionalArguments().constFirst();
    QElapsedTimer timer;
    timer.start();
    const Generator::Result result = Generator::generate(path, options);
    if (!result.ok) {
        std::fprintf(stderr, "notako_generate: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%s: %d albums, %d tracks, %d listening dates, %lld totals rows, %.0f MB, %.1f s\n",
                qPrintable(path), options.albums, options.tracks, options.listenings,
                result.totalsRows, QFileInfo(path).size() / 1e6, timer.elapsed() / 1000.0);
    // Repeats the cap that generate() applies: 5000 asked for out of 6000 listenings gives 3000.
    if (result.heavyAlbum > 0)
        std::printf("album %lld has %d listening dates\n", result.heavyAlbum,
                    qMin(options.heavyListenings, options.listenings / 2));
    return 0;
}
