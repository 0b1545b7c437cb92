#pragma once

#include <QString>

// Writes a large, plausible collection database from the project's schema:
// albums with mixed Japanese and Latin titles, artists with readings, a few
// hundred genres and labels, tracks, listening dates over many years with
// memos, and the listening totals exactly as the totals upkeep keeps them
// (one row per album and period key of its listenings, and one "総合" row with
// their sum). The same options and seed always give the same file.
namespace Generator {

struct Options {
    int albums = 100000;
    int tracks = 1200000;
    int listenings = 1000000;
    int years = 30; // the listenings fall in the years up to lastYear
    int lastYear = 2026;
    // One album, in the middle of the table, gets this many listenings (at most
    // half of all of them), for views of a much-played album.
    int heavyListenings = 5000;
    quint64 seed = 1;
};

struct Result {
    bool ok = false;
    QString error;
    qint64 heavyAlbum = 0; // the album with heavyListenings, 0 when there is none
    qint64 totalsRows = 0;
};

// Refuses a path where a file already lies; a failed run leaves no file there.
Result generate(const QString &path, const Options &options);

// Writes a file's pages to the disk, so that the next write measured on it does
// not pay for flushing all of it.
bool flushToDisk(const QString &path);

// The period key of a year: the year without its first digit (2026 gives "026").
QString periodKey(int year);

} // namespace Generator
