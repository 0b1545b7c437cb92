#pragma once

#include <QList>
#include <QString>

#include <functional>

class AppDriver;
class QWidget;
class SqlBaseline;

// What a baseline knows of the collection it runs on.
struct BaselineContext {
    SqlBaseline &sql;
    int albums;        // the generated albums are numbered 1 to albums
    qint64 heavyAlbum; // the album with the most listenings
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
