#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kumorin {

enum class ReportKind { Collection, Album, Ranking, History, Statistics };

// The columns of 音楽コレクション in their order; the collection list shows
// the ones the user ticks.
const QStringList &albumColumns();

// How the collection list and the one-album-per-page details pick and order
// their albums.
struct AlbumSelection {
    enum class Filter { All, Genre, Artist, Medium, PurchaseYear };
    enum class Sort { Reading, Title, Artist, Number, Purchase };
    Filter filter = Filter::All;
    QString value; // the genre, artist, medium or four-digit year
    Sort sort = Sort::Reading;
};

// Everything a report can be asked for, from the window or the command line.
struct ReportOptions {
    ReportKind kind = ReportKind::Collection;
    bool landscape = false;

    AlbumSelection selection;                // collection, album
    QList<int> columns = {0, 1, 3, 4, 7, 9}; // collection
    qint64 album = 0; // one album; 0 = every album of the selection  // album
    QString period = QStringLiteral("総合"); // ranking
    int top = 10;                            // ranking
    QDate from, to;                          // history
    int year = 0; // statistics: the year of its monthly chart and summary; 0 = the latest
};

// The report's name as the user reads it, and as the command line names it.
QString reportTitle(ReportKind kind);
QString reportCommandName(ReportKind kind);
bool reportKindFromCommandName(const QString &name, ReportKind *kind);

QString sortTitle(AlbumSelection::Sort sort);
QString sortCommandName(AlbumSelection::Sort sort);
bool sortFromCommandName(const QString &name, AlbumSelection::Sort *sort);
QString filterTitle(AlbumSelection::Filter filter);

// The period key of a year as NOTAKO stores it in 日付ID: the year without its
// first digit ("997" for 1997, "000" for 2000).
QString periodKeyOfYear(int year);
// The year a period key most likely stands for: the latest year up to this
// one whose key it is ("024" → 2024, "997" → 1997); 0 for "総合" and the like.
int yearOfPeriodKey(const QString &key, int thisYear);
// "2024年（024）", or the key itself when it names no year.
QString periodTitle(const QString &key);

// The selection's WHERE and ORDER BY clauses over 音楽コレクション; the value,
// when there is one, is the statement's one parameter.
QString selectionWhere(const AlbumSelection &selection);
QString selectionOrder(const AlbumSelection &selection);

} // namespace kumorin
