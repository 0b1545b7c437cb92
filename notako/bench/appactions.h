#pragma once

#include <QList>
#include <QString>

#include <functional>

class AppDriver;
class QWidget;
class SqlBaseline;

// What the actions search for, read once from the collection: the commonest
// value of each criterion (the longest result, the worst case of a search).
struct Samples {
    QString title, reading, artist, genre; // of albums
    QString track;                         // a track title
    QString year;                          // the period key with the most totals
    qint64 heavyAlbum = 0;                 // the album with the most listenings
    QString heavyTitle, heavyArtist;
    static Samples read(SqlBaseline &sql);
};
// The samples of the program's own file, read when first asked for (not timed).
const Samples &programSamples();

// What a baseline knows of the collection it runs on.
struct BaselineContext {
    SqlBaseline &sql;
    int albums; // the generated albums are numbered 1 to albums
    Samples samples;
};

// One timed user action of the whole-program benchmark, and beside it the SQL
// it needs through the C API. To measure a new form, add its actions to the
// table in appactions.cpp: the harness skips a form that is not built yet.
struct Action {
    QString name;
    QString form;                              // skipped while it is not registered
    std::function<void(AppDriver &)> before;   // not timed: the state before the click
    std::function<QWidget *(AppDriver &)> act; // timed: the click; the window showing the result
    std::function<void(AppDriver &)> after;    // not timed
    std::function<void(BaselineContext &)> baseline;
    QString baselineText; // what the baseline runs, in a few words
};

// In the order they run: each may rely on the state the one before left.
const QList<Action> &actions();

// The parts of the table, by subsystem.
QList<Action> albumActions();
QList<Action> browseActions();
QList<Action> listeningActions();
// One key typed into a lookup combo that narrows as typed, after `before`,
// until its offers are painted; no baseline (the cache is its own file).
Action narrowingKey(const QString &form, const QString &combo, const QString &before, char key);
// The drop-down of a lookup combo, with its form open, against the combo's
// distinct-values statement.
Action lookupRefresh(const QString &form, const QString &combo, const QString &column,
                     const QString &table = QStringLiteral("音楽コレクション"),
                     const QString &key = QStringLiteral("アルバムID"));
