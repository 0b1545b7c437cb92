// The actions of the collection browser, its detail views and the song-title
// search, in the order they run.
#include "appactions.h"

#include "appdriver.h"
#include "sqlbaseline.h"

#include "notako/shell/form.h"

using namespace Qt::StringLiterals;

namespace {

const QString Touro = u"CD_TOURO"_s;
const QString Sakyo = u"CD_SAKYO"_s;
// Has no trailing space, so whatever is appended must begin with one.
const QString AllAlbums = u"SELECT * FROM 音楽コレクション"_s;
// The join yields one row per matching track, so an album with two tracks of the same title is
// listed twice. The title is bound to the placeholder when the statement runs.
const QString TrackSearch =
    u"SELECT 音楽コレクション.アルバムID,音楽コレクション.タイトル,音楽コレクション.ｱｰﾃｨｽﾄﾒｲ,"
    u"音楽コレクション.アーティスト名,音楽コレクション.ジャンル FROM 音楽コレクション "
    u"INNER JOIN 収録曲 ON 音楽コレクション.アルバムID = 収録曲.アルバムID "
    u"WHERE 収録曲.収録曲 = ?"_s;

// The browser's search criteria: combo, column, and the sample searched for.
struct Criterion {
    QString combo;
    QString column;
    // A pointer to member names the sample without reading it. The table can thus be built before
    // any query has run, and the same entry serves the program's samples and the baseline's.
    QString Samples::*sample;
};
// Drives the clearing of the form, the drop-down actions and the search actions alike, so a row
// added here extends all three. The combo numbers do not follow the order of the columns: ｱｰﾃｨｽﾄﾒｲ
// belongs to DBCombo4.
const Criterion Criteria[] = {{u"DBCombo1"_s, u"タイトル"_s, &Samples::title},
                              {u"DBCombo4"_s, u"ｱｰﾃｨｽﾄﾒｲ"_s, &Samples::reading},
                              {u"DBCombo2"_s, u"アーティスト名"_s, &Samples::artist},
                              {u"DBCombo3"_s, u"ジャンル"_s, &Samples::genre}};

// The browser open with every criterion empty.
void browserCleared(AppDriver &d) {
    d.open(Touro);
    // The form may still be open with the criteria of an earlier action, so each combo is
    // overwritten with an empty text. A value left behind would narrow the next search.
    for (const Criterion &criterion : Criteria)
        d.typeInto(Touro, criterion.combo, QString());
    d.settle();
}

// The browser listing every album; the chosen album is the first.
void browserListingAll(AppDriver &d) {
    browserCleared(d);
    // Clearing the criteria does not list anything by itself. This button does, the same one that
    // the action 全データ表示 times.
    d.click(Touro, u"Command8"_s);
    d.settle();
}

// CD_PRINT open on the browser's chosen album (the first).
void detailViewOpen(AppDriver &d) {
    // If the view is already open, it keeps the album it shows, and the browser is left alone. In
    // the listed order the action that opens CD_PRINT on the first album leaves it open, so this
    // branch serves a run that starts without it.
    if (!d.form(u"CD_PRINT"_s)) {
        d.open(Touro);
        d.click(Touro, u"Command4"_s);
        d.settle();
    }
    d.open(u"CD_PRINT"_s);
}

// Opening a form from a button; the form is closed before each run.
Action opening(const QString &name, const QString &form, const QString &from, const QString &button,
               const std::function<void(AppDriver &)> &ready,
               const std::function<void(BaselineContext &)> &baseline,
               const QString &baselineText) {
    // Everything is captured by value, since the arguments are gone when the closures run. There
    // is no step after the timed one, so the form stays open for the actions that follow, and
    // those that need it closed must close it themselves.
    return {name,
            form,
            [=](AppDriver &d) {
                // Closed before the ready step, so that the click really opens the form and the
                // ready step can prepare the window that holds the button.
                d.close(form);
                // Empty when nullptr was passed, as for forms opened from the main menu, which
                // need no preparation here.
                if (ready)
                    ready(d);
            },
            [=](AppDriver &d) -> QWidget * {
                // The click acts on the window that holds the button, while the result is the form
                // it opens, so that one is looked up by name afterwards.
                d.click(from, button);
                return d.form(form);
            },
            nullptr,
            baseline,
            baselineText};
}

void albumByKey(BaselineContext &b, qint64 album) {
    b.sql.rows(AllAlbums + u" WHERE アルバムID = "_s + QString::number(album));
}

// Runs from the opening of the browser to its closing. The detail views come between, each opened
// on the first album, which is why their baselines use the key 1.
QList<Action> browserActions() {
    QList<Action> list;
    list << opening(
        u"CD_TOURO: open on all albums"_s, Touro, u"CD_MAIN"_s, u"Command2"_s, nullptr,
        [](BaselineContext &b) {
            // Five sources give one row each and the grid gives a screen, six statements in all.
            for (int source = 0; source < 5; ++source) // Data2 to Data6
                b.sql.rows(AllAlbums, 1);
            b.sql.rows(AllAlbums, SqlBaseline::Screen); // Data1 in the grid
        },
        u"the first row of 5 record sources, a screen of the grid's"_s);
    // Only combo and column are passed, so these statements use the default table and key, those
    // of the albums.
    for (const Criterion &criterion : Criteria)
        list << lookupRefresh(Touro, criterion.combo, criterion.column);
    // Times the fourth letter of "blue", with "blu" already in the combo.
    list << narrowingKey(Touro, u"DBCombo1"_s, u"blu"_s, 'e');
    for (const Criterion &criterion : Criteria)
        list << Action{u"CD_TOURO: 検索開始 by "_s + criterion.column + u" (the commonest)"_s,
                       Touro,
                       [=](AppDriver &d) {
                           // This step is not timed, so the first call of programSamples(), which
                           // reads the database, cannot fall inside the measurement. The lambda
                           // holds its own copy of the criterion.
                           browserCleared(d);
                           d.typeInto(Touro, criterion.combo, programSamples().*criterion.sample);
                           d.settle();
                       },
                       [](AppDriver &d) { return d.click(Touro, u"Command2"_s); },
                       nullptr,
                       [=](BaselineContext &b) {
                           // The column name is spliced into the text because SQL cannot bind
                           // identifiers, while the value is bound. For ジャンル the statement ends in
                           // "WHERE ジャンル = ?" with b.samples.genre, the sample of the collection
                           // the baseline runs on.
                           b.sql.rows(AllAlbums + u" WHERE "_s + criterion.column + u" = ?"_s,
                                      SqlBaseline::Screen, {b.samples.*criterion.sample});
                       },
                       u"the first screen of the search"_s};
    list << Action{u"CD_TOURO: 全データ表示"_s,
                   Touro,
                   browserCleared,
                   [](AppDriver &d) { return d.click(Touro, u"Command8"_s); },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.rows(AllAlbums + u" WHERE アルバムID > 0"_s, SqlBaseline::Screen);
                   },
                   u"the first screen of the statement"_s};
    // Headings are numbered from 0 in column order: アルバムID is 0, タイトル 1 and, in the next action,
    // ジャンル 4.
    list << Action{u"CD_TOURO: heading タイトル (sort all albums)"_s,
                   Touro,
                   browserCleared,
                   [](AppDriver &d) { return d.clickHeading(Touro, u"DBGrid1"_s, 1); },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.rows(AllAlbums + u" ORDER BY タイトル"_s, SqlBaseline::Screen);
                   },
                   u"the first screen of the sorted statement"_s};
    list << Action{u"CD_TOURO: heading ジャンル after a search by ジャンル"_s,
                   Touro,
                   [](AppDriver &d) {
                       browserCleared(d);
                       d.typeInto(Touro, u"DBCombo3"_s, programSamples().genre);
                       d.settle();
                   },
                   [](AppDriver &d) { return d.clickHeading(Touro, u"DBGrid1"_s, 4); },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.rows(AllAlbums + u" WHERE ジャンル = ? ORDER BY ジャンル"_s,
                                  SqlBaseline::Screen, {b.samples.genre});
                   },
                   u"the first screen of the sorted search"_s};
    list << Action{u"CD_TOURO: a click on the 6th album (the chosen-album query)"_s,
                   Touro,
                   [](AppDriver &d) {
                       browserListingAll(d);
                       // Choosing the first row beforehand makes the timed click a change of album
                       // on every run. Rows count from 0 and albums from 1, so the timed click on
                       // row 5 matches key 6 in the baseline.
                       d.clickCell(Touro, u"DBGrid1"_s, 0, 1);
                       d.settle();
                   },
                   [](AppDriver &d) { return d.clickCell(Touro, u"DBGrid1"_s, 5, 1); },
                   nullptr,
                   [](BaselineContext &b) { albumByKey(b, 6); },
                   u"the album's row by its key"_s};
    // Listing all albums first makes the first one the chosen album, and this button opens the
    // view on it.
    list << opening(
        u"CD_PRINT: open (音楽コレクション表示) on the first album"_s, u"CD_PRINT"_s, Touro,
        u"Command4"_s, browserListingAll, [](BaselineContext &b) { albumByKey(b, 1); },
        u"the album's row by its key"_s);
    list << opening(
        u"CD_PRKYO: open (収録曲表示) from CD_PRINT"_s, u"CD_PRKYO"_s, u"CD_PRINT"_s, u"Command1"_s,
        detailViewOpen,
        [](BaselineContext &b) {
            b.sql.rows(u"SELECT 曲順,収録曲,コメント FROM 収録曲 WHERE アルバムID = 1"_s);
        },
        u"the album's tracks, every row"_s);
    // Works on the form that the previous opening leaves in place, so it has to stay behind it in
    // the list.
    list << Action{u"CD_PRKYO: heading 収録曲 (sort)"_s,
                   u"CD_PRKYO"_s,
                   [](AppDriver &d) { d.open(u"CD_PRKYO"_s); },
                   [](AppDriver &d) { return d.clickHeading(u"CD_PRKYO"_s, u"DBGrid1"_s, 1); },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.rows(u"SELECT * FROM 収録曲 WHERE アルバムID = 1 ORDER BY 収録曲"_s);
                   },
                   u"the album's tracks sorted, every row"_s};
    list << opening(
        u"CD_PRDAY: open (視聴日表示) from CD_PRINT"_s, u"CD_PRDAY"_s, u"CD_PRINT"_s, u"Command2"_s,
        detailViewOpen,
        [](BaselineContext &b) {
            b.sql.rows(u"SELECT 日付,アルバムID,メモ FROM 視聴日 WHERE アルバムID = 1 "
                       u"ORDER BY 日付"_s);
        },
        u"the album's listening dates, every row"_s);
    // The album actions leave CD_WRITE open, and opening() closes it first. The form measured is
    // thus a new one, started from the browser's chosen album and not from the main menu.
    list << opening(
        u"CD_WRITE: open (音楽コレクション修正) on the first album"_s, u"CD_WRITE"_s, Touro,
        u"Command5"_s, browserListingAll,
        [](BaselineContext &b) {
            albumByKey(b, 1);
            // The album's own row, these six and the track table make the 8 sources of the form.
            for (int source = 0; source < 6; ++source) // Data2 to Data6, Data8
                b.sql.rows(AllAlbums, 1);
            b.sql.rows(u"SELECT * FROM 収録曲"_s, 1);
        },
        u"the album's row, the first row of the 7 other sources"_s);
    // What one drag costs: the model fetches the next page of keys.
    list << Action{
        u"CD_TOURO: 全データ表示, one drag of the scroll bar to its end"_s,
        Touro,
        [](AppDriver &d) {
            // The action before this one leaves the form open over the browser's work, so it is
            // closed before the browser is listed again.
            d.close(u"CD_WRITE"_s);
            browserListingAll(d);
        },
        [](AppDriver &d) { return d.dragToEnd(Touro, u"DBGrid1"_s); },
        nullptr,
        [](BaselineContext &b) {
            // The numbers follow from a page of 256 keys and albums numbered without gaps. Keys
            // 227 to 256 are the last 30 of the first page, and the second statement reads the
            // next page, 257 to 512. If the page size changes, all three must change with it.
            b.sql.rows(AllAlbums + u" WHERE アルバムID > 226"_s, SqlBaseline::Screen);
            b.sql.rows(u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID > 256"_s, 256);
        },
        u"the last screen of the first page, the next page's keys"_s};
    // The target's worst case for memory: every album listed and scrolled through.
    list << Action{u"CD_TOURO: 全データ表示 scrolled to the last album"_s,
                   Touro,
                   [](AppDriver &d) {
                       // Listing afresh puts the grid back at its start, so each run scrolls the
                       // whole way and not from where the drag ended.
                       d.close(u"CD_WRITE"_s);
                       browserListingAll(d);
                   },
                   [](AppDriver &d) { return d.scrollToEnd(Touro, u"DBGrid1"_s); },
                   [](AppDriver &d) { d.close(Touro); },
                   [](BaselineContext &b) {
                       // Reads the keys alone, but without a row limit, so the cost grows with the
                       // number of albums.
                       b.sql.rows(
                           u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID > 0"_s);
                   },
                   u"the key of every album"_s};
    return list;
}

QList<Action> songSearchActions() {
    QList<Action> list;
    list << opening(
        u"CD_SAKYO: open (曲名検索)"_s, Sakyo, u"CD_MAIN"_s, u"Command4"_s, nullptr,
        [](BaselineContext &b) {
            b.sql.rows(u"SELECT * FROM 収録曲"_s, 1);
            b.sql.rows(AllAlbums, 1);
            b.sql.rows(AllAlbums, SqlBaseline::Screen);
        },
        u"the first row of 2 record sources, a screen of the grid's"_s);
    // Here the column bears the same name as its table, and the key is ID, which gives "SELECT
    // DISTINCT 収録曲.収録曲 FROM 収録曲 WHERE 0 <= ID".
    list << lookupRefresh(Sakyo, u"DBCombo1"_s, u"収録曲"_s, u"収録曲"_s, u"ID"_s);
    // Two measurements on one combo: the second letter of a word, then the fourth, when the text
    // already typed is longer.
    list << narrowingKey(Sakyo, u"DBCombo1"_s, u"l"_s, 'o');
    list << narrowingKey(Sakyo, u"DBCombo1"_s, u"lov"_s, 'e');
    // Prepares the search without starting it. It captures nothing and is copied into the actions,
    // so it may be a local of this function.
    const auto typed = [](AppDriver &d) {
        d.open(Sakyo);
        d.typeInto(Sakyo, u"DBCombo1"_s, programSamples().track);
        d.settle();
    };
    list << Action{
        u"CD_SAKYO: 検索開始 (the commonest track title)"_s,
        Sakyo,
        typed,
        [](AppDriver &d) { return d.click(Sakyo, u"Command2"_s); },
        nullptr,
        [](BaselineContext &b) { b.sql.rows(TrackSearch, SqlBaseline::Screen, {b.samples.track}); },
        u"the first screen of the join"_s};
    list << Action{u"CD_SAKYO: heading タイトル (sort the search)"_s,
                   Sakyo,
                   [typed](AppDriver &d) {
                       // The search is repeated and settled off the clock, so that the heading
                       // click sorts a finished result and its time holds no part of the search.
                       typed(d);
                       d.click(Sakyo, u"Command2"_s);
                       d.settle();
                   },
                   [](AppDriver &d) { return d.clickHeading(Sakyo, u"DBGrid1"_s, 1); },
                   [](AppDriver &d) { d.close(Sakyo); },
                   [](BaselineContext &b) {
                       // TrackSearch ends in its placeholder, so the sort clause begins with a
                       // space. The bound title still belongs to the only placeholder.
                       b.sql.rows(TrackSearch + u" ORDER BY 音楽コレクション.タイトル"_s,
                                  SqlBaseline::Screen, {b.samples.track});
                   },
                   u"the first screen of the sorted join"_s};
    return list;
}

} // namespace

QList<Action> browseActions() {
    // Both parts close their main form after their last action, so neither the song search nor
    // what follows it starts with that form open.
    return browserActions() + songSearchActions();
}
