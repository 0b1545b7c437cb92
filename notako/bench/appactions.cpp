/*
 * Builds the ordered table of user actions that the benchmark times, each a bundle of closures
 * that drive the program and, for most actions, one that runs comparable SQL. Building the table
 * opens no form and runs no query, because the closures act only when they are called with a
 * driver or a baseline context. The sample values they search for are read from the database on
 * first use and then shared for the rest of the process. Order matters throughout, since forms
 * opened by one action are often left open for the next.
 */
#include "appactions.h"

#include "appdriver.h"
#include "sqlbaseline.h"

#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/lookupindex.h"
#include "notako/shell/form.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSize>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Ends in a space so that a WHERE clause can be appended directly.
const QString AlbumColumns =
    u"SELECT アルバムID,タイトル,ｱｰﾃｨｽﾄﾒｲ,アーティスト名,ジャンル,レーベル,リリース日,"
    u"収録メディア,収録曲数,購入日,購入価格,備考 FROM 音楽コレクション "_s;

// CD_WRITE open from the main menu and standing on its last album.
void albumFormOnLast(AppDriver &d) {
    // The form must be open before its button can be clicked, and the move is settled here so that
    // it does not run on into the caller's timed click.
    d.open(u"CD_WRITE"_s);
    d.click(u"CD_WRITE"_s, u"SSCommand4"_s);
    d.settle();
}

} // namespace

// The form is opened in the untimed step, so the clock covers the drop-down alone. The closures
// capture by value because they run long after the referenced arguments are gone.
Action lookupRefresh(const QString &form, const QString &combo, const QString &column,
                     const QString &table, const QString &key) {
    // For the column ジャンル and the default table and key this gives "SELECT DISTINCT 音楽コレクション.ジャンル
    // FROM 音楽コレクション WHERE 0 <= アルバムID". The condition also drops rows whose key is null.
    const QString statement =
        u"SELECT DISTINCT %1.%2 FROM %1 WHERE 0 <= %3 "_s.arg(table, column, key);
    return {form + u": "_s + combo + u" ▼ ("_s + column + u')',
            form,
            [=](AppDriver &d) { d.open(form); },
            [=](AppDriver &d) { return d.dropDown(form, combo); },
            [](AppDriver &d) { d.closeDropDown(); },
            [=](BaselineContext &b) { b.sql.rows(statement); },
            u"the DISTINCT statement, every row"_s};
}

Action narrowingKey(const QString &form, const QString &combo, const QString &before, char key) {
    // Looks the combo up on each use instead of keeping a pointer, since the widget does not exist
    // when the action is built. The control must be a Db::LookupCombo, because the cast gives null
    // for anything else.
    const auto narrowing = [=](AppDriver &d) {
        return qobject_cast<Db::LookupCombo *>(d.control(form, combo));
    };
    return {u"%1: %2 typed after \"%3\" in %4 (the narrowed offers)"_s.arg(
                form, QString(QLatin1Char(key)), before, combo),
            form,
            [=](AppDriver &d) {
                d.open(form);
                // Built once per collection (not timed), then brought up to date.
                narrowing(d)->lookupIndex()->waitUntilCurrent();
                // All but the last letter is typed and settled before the clock starts, so the
                // timed step holds the work of a single key.
                d.typeInto(form, combo, before);
                d.settle();
            },
            [=](AppDriver &d) -> QWidget * {
                Db::LookupCombo *box = narrowing(d);
                // The key goes straight to the combo's line edit, and the popup is returned as the
                // window in which the result appears.
                QTest::keyClick(box->lineEdit(), key);
                return box->narrowing()->popup();
            },
            [=](AppDriver &d) { narrowing(d)->narrowing()->popup()->hide(); },
            nullptr,
            u"— (queries of the folded-key cache; see notako_narrowbench)"_s};
}

QList<Action> albumActions() {
    QList<Action> list;
    // What any form's opening costs at least: a window of CD_WRITE's size.
    list << Action{u"reference: an empty window of CD_WRITE's size shown"_s,
                   u"CD_MAIN"_s,
                   nullptr,
                   [](AppDriver &d) {
                       return d.showEmptyWindow(
                           QSize(Twips::toPixels(5904), Twips::toPixels(6024)));
                   },
                   [](AppDriver &d) { d.closeEmptyWindow(); },
                   nullptr,
                   u"—"_s};
    list << Action{u"CD_WRITE: open (音楽コレクション登録) on all albums"_s,
                   u"CD_WRITE"_s,
                   [](AppDriver &d) { d.close(u"CD_WRITE"_s); },
                   [](AppDriver &d) -> QWidget * {
                       // The click lands on the main menu but the result is another window, so the
                       // form is looked up afterwards. The step before has closed it, which makes
                       // the click a real opening.
                       d.click(u"CD_MAIN"_s, u"Command1"_s);
                       return d.form(u"CD_WRITE"_s);
                   },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.rows(AlbumColumns + u"WHERE アルバムID >=0 "_s, 1);
                       // With the album statement above and the track statement below, the loop
                       // makes 1 + 6 + 1 = 8 record sources, one row from each.
                       for (int source = 0; source < 6; ++source) // Data2 to Data6, Data8
                           b.sql.rows(u"SELECT * FROM 音楽コレクション"_s, 1);
                       b.sql.rows(u"SELECT * FROM 収録曲"_s, 1);
                   },
                   u"the first row of each of its 8 record sources"_s};
    list << Action{
        u"CD_WRITE: 最後 (move to the last album) on the form just opened"_s, u"CD_WRITE"_s,
        // Each run on a form just opened: its first move to the
        // end reads the keys it has not read yet.
        [](AppDriver &d) {
            d.close(u"CD_WRITE"_s);
            d.open(u"CD_WRITE"_s);
        },
        [](AppDriver &d) { return d.click(u"CD_WRITE"_s, u"SSCommand4"_s); }, nullptr,
        [](BaselineContext &b) {
            // Albums are numbered from 1 to b.albums, so the count is also the key of the last
            // one.
            b.sql.rows(AlbumColumns + u"WHERE アルバムID = "_s + QString::number(b.albums));
        },
        u"the last album's row by its key"_s};
    list << Action{u"CD_KYOKU: open (収録曲登録) on the last album"_s,
                   u"CD_KYOKU"_s,
                   [](AppDriver &d) {
                       // Also closed after the timed step. Closing it here too means that a run
                       // does not depend on how the one before ended.
                       d.close(u"CD_KYOKU"_s);
                       albumFormOnLast(d);
                   },
                   [](AppDriver &d) -> QWidget * {
                       d.click(u"CD_WRITE"_s, u"Command1"_s);
                       return d.form(u"CD_KYOKU"_s);
                   },
                   [](AppDriver &d) { d.close(u"CD_KYOKU"_s); },
                   [](BaselineContext &b) {
                       // No row limit is passed, unlike the opening of CD_WRITE, because the whole
                       // track list belongs to the result.
                       b.sql.rows(u"SELECT 収録曲.アルバムID,収録曲.曲順,収録曲.収録曲,"
                                  u"収録曲.コメント FROM 収録曲 WHERE アルバムID =  "_s +
                                  QString::number(b.albums));
                   },
                   u"the album's tracks, every row"_s};
    const QStringList columns = {u"ｱｰﾃｨｽﾄﾒｲ"_s, u"アーティスト名"_s, u"ジャンル"_s, u"レーベル"_s,
                                 u"収録メディア"_s};
    // The position in the list picks the combo: index 0 gives DBCombo1 with ｱｰﾃｨｽﾄﾒｲ and index 4
    // gives DBCombo5 with 収録メディア. Reordering the columns would pair them with the wrong combos.
    for (int i = 0; i < columns.size(); ++i)
        list << lookupRefresh(u"CD_WRITE"_s, u"DBCombo%1"_s.arg(i + 1), columns.at(i));
    // Stands last in this part because adding an album changes which one is last, and the actions
    // above go to the last album.
    list << Action{u"CD_WRITE: 追加 (Add)"_s,
                   u"CD_WRITE"_s,
                   [](AppDriver &d) { d.open(u"CD_WRITE"_s); },
                   [](AppDriver &d) { return d.click(u"CD_WRITE"_s, u"SSCommand5"_s); },
                   nullptr,
                   [](BaselineContext &b) {
                       b.sql.exec(u"INSERT INTO 音楽コレクション DEFAULT VALUES"_s);
                       // last_insert_rowid() refers to the album inserted just before, so the two
                       // statements must run in this order on one connection with no other insert
                       // between them.
                       b.sql.exec(u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) "
                                  u"VALUES (last_insert_rowid(), '---', '---', '---')"_s);
                   },
                   u"an album and its placeholder track inserted, each committed"_s};
    return list;
}

Samples Samples::read(SqlBaseline &sql) {
    // Groups equal values and takes the largest group, leaving nulls out. The second sort key
    // settles ties: if A and B both occur 3 times and C once, the answer is A on every run.
    const auto commonest = [&sql](const QString &column, const QString &table) {
        return sql.text(u"SELECT %1 FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 "
                        u"ORDER BY COUNT(*) DESC, %1 LIMIT 1"_s.arg(column, table));
    };
    Samples samples;
    samples.title = commonest(u"タイトル"_s, u"音楽コレクション"_s);
    samples.reading = commonest(u"ｱｰﾃｨｽﾄﾒｲ"_s, u"音楽コレクション"_s);
    samples.artist = commonest(u"アーティスト名"_s, u"音楽コレクション"_s);
    samples.genre = commonest(u"ジャンル"_s, u"音楽コレクション"_s);
    samples.track = commonest(u"収録曲"_s, u"収録曲"_s);
    // Counts the rows of each period, not the sum of their 合計. The key '総合' is left out because it
    // holds overall totals and is no single period.
    samples.year = sql.text(u"SELECT 日付ID FROM 視聴合計 WHERE 日付ID <> '総合' GROUP BY 日付ID "
                            u"ORDER BY COUNT(*) DESC, 日付ID LIMIT 1"_s);
    samples.heavyAlbum = sql.number(u"SELECT アルバムID FROM 視聴合計 WHERE 日付ID = '総合' "
                                    u"ORDER BY 合計 DESC LIMIT 1"_s);
    // The title and the artist are looked up by the key just found, so all three values describe
    // the same album even if several share the highest total.
    const QString album = QString::number(samples.heavyAlbum);
    samples.heavyTitle =
        sql.text(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = "_s + album);
    samples.heavyArtist =
        sql.text(u"SELECT アーティスト名 FROM 音楽コレクション WHERE アルバムID = "_s + album);
    return samples;
}

const Samples &programSamples() {
    // The static is filled once, on the first call, and its connection is closed when the lambda
    // returns. DatabasePath must be set by then, and rows added later do not change the samples.
    static const Samples samples = [] {
        SqlBaseline sql(ProcessValues::DatabasePath);
        return Samples::read(sql);
    }();
    return samples;
}

const QList<Action> &actions() {
    // The order of the three parts is the order of running, so moving one changes which forms its
    // first action finds open.
    static const QList<Action> list = albumActions() + browseActions() + listeningActions();
    return list;
}
