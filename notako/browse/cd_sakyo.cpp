/*
 * Finds the albums that hold a track with a given title. The title combo draws on Data6, the
 * result list on Data1 and the one-row grid of the chosen album on Data5. A search fills Data1,
 * moving through its rows updates Data5, and the display button opens CD_PRINT for the album in
 * Data5. SearchTitle remembers the last search that ran, so that a heading click can sort the same
 * result.
 */
#include "cd_sakyo.h"

#include "albumchoice.h"
#include "browsecontrols.h"
#include "notako/shell/controls.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/datasource.h"
#include "notako/shell/fonts.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace BrowseControls;
using Controls::addButton;
using Controls::addLabel;

namespace {

// The albums of the tracks with the title given as the one parameter; an
// album holding the title twice is listed twice.
const QString SearchStatement =
    u"SELECT 音楽コレクション.アルバムID,音楽コレクション.タイトル,音楽コレクション.ｱｰﾃｨｽﾄﾒｲ,"
    u"音楽コレクション.アーティスト名,音楽コレクション.ジャンル FROM 音楽コレクション "
    u"INNER JOIN 収録曲 ON 音楽コレクション.アルバムID = 収録曲.アルバムID "
    u"WHERE 収録曲.収録曲 = ?"_s;

} // namespace

CD_SAKYO::CD_SAKYO(QWidget *parent)
    : Form(u"CD_SAKYO"_s, parent) {
    setWindowTitle(u"曲名検索"_s);
    Data6 = addDataSource(this, u"Data6"_s, u"収録曲"_s);
    Data5 = addDataSource(this, u"Data5"_s, u"音楽コレクション"_s);
    Data1 = addDataSource(this, u"Data1"_s, u"音楽コレクション"_s);

    // Built in the tab order, so the title combo has the focus when the form opens.
    QLabel *label3 = addLabel(this, u"Label3"_s, u"曲名"_s, 240, 240, 1212);
    DBCombo1 = new Db::LookupCombo(u"DBCombo1"_s, this);
    Twips::place(DBCombo1, 960, 240, 3852, 276);
    Controls::nameAfter(label3, DBCombo1);
    DBCombo1->setRowSource(Data6, u"収録曲"_s,
                           u"SELECT DISTINCT 収録曲.収録曲 FROM 収録曲 WHERE 0 <= ID "_s);
    DBCombo1->narrowAsTyped(u"収録曲"_s, u"収録曲"_s);

    DBGrid1 = addAlbumGrid(this, u"DBGrid1"_s, Data1, AlbumGrid::List, 120, 720, 6252, 3252);
    Controls::name(DBGrid1, u"音楽コレクション"_s);
    // Data5 follows the current row of the list, and the button that opens CD_PRINT reads Data5,
    // not the list.
    connect(DBGrid1, &Db::BoundGrid::currentCellMoved, this,
            [this] { AlbumChoice::showChosenAlbum(*Data1, *Data5); });
    connect(DBGrid1, &Db::BoundGrid::headingClicked, this, &CD_SAKYO::sortBy);

    connect(addButton(this, u"Command2"_s, u"検索開始"_s, 5160, 4080, 1212, 372),
            &QPushButton::clicked, this, &CD_SAKYO::search);
    QLabel *label1 = addLabel(this, u"Label1"_s, u"検　索　結　果"_s, 2400, 4200, 1692);
    label1->setFont(Fonts::font(u"ＭＳ Ｐゴシック"_s, 12));
    Controls::nameAfter(
        label1, addAlbumGrid(this, u"DBGrid2"_s, Data5, AlbumGrid::OneRow, 120, 4560, 6252, 612));

    // The button does nothing when no album is chosen (an empty table).
    connect(addButton(this, u"Command4"_s, u"音楽コレクション表示"_s, 1800, 5280, 1812, 372),
            &QPushButton::clicked, this,
            [this] { AlbumChoice::openForChosenAlbum(*Data5, u"CD_PRINT"_s); });
    connect(addButton(this, u"Command1"_s, u"ヘルプ"_s, 3720, 5280, 1212, 372),
            &QPushButton::clicked, this, [] { Help::sendF1(); });
    connect(addButton(this, u"Command3"_s, u"終了"_s, 5040, 5280, 1212, 372), &QPushButton::clicked,
            this, [this] { FormManager::instance().unload(objectName()); });

    Twips::setOuterSize(this, 6492, 5772);
}

void CD_SAKYO::loadHandler() {
    Twips::moveOuter(this, 1000, 100);
    // All three sources get their path before the first refresh: refreshing Data1 may move the
    // current cell, which queries Data5, so Data5 must already be on the right database.
    const QList<Db::DataSource *> sources = {Data6, Data5, Data1};
    for (Db::DataSource *source : sources)
        source->setDatabaseName(ProcessValues::DatabasePath);
    for (Db::DataSource *source : sources)
        (void)source->refresh();
    // Empty means that no search has run since loading; sortBy then sorts the whole album table.
    SearchTitle.clear();
}

void CD_SAKYO::search() {
    const QString title = DBCombo1->currentText();
    // Only an empty title is turned away; one made of blanks is searched for as it stands.
    if (title.isEmpty())
        return;
    Data1->setRecordSource(SearchStatement);
    Data1->setParameters({title});
    // The title is kept only after a successful run. If "A" was found and the search for "B"
    // fails, the list still shows the albums for "A", and a heading click goes on sorting those.
    if (AlbumChoice::refreshList(*Data1, u"検索出来ませんでした。"_s))
        SearchTitle = title;
}

// Sorts the result of the last search that ran, not what the combo holds now.
void CD_SAKYO::sortBy(int column) {
    // A column outside the list yields a default entry with an empty field, which ends the call
    // below.
    const QString field = DBGrid1->sourceModel()->columns().value(column).field;
    if (field.isEmpty())
        return;
    if (SearchTitle.isEmpty()) {
        Data1->setRecordSource(u"Select * From 音楽コレクション Order By "_s + field);
        // This statement has no question mark, so the title bound by an earlier search must not
        // stay behind.
        Data1->setParameters({});
    } else {
        // The table name is needed in front of the field because the join has アルバムID in both
        // tables, and the bare name would be ambiguous.
        Data1->setRecordSource(SearchStatement + u" ORDER BY 音楽コレクション."_s + field);
        Data1->setParameters({SearchTitle});
    }
    (void)Data1->refresh();
}

void CD_SAKYO::unloadHandler() {
    // albumForms returns a new list on each call, so CD_TOURO is added, as the last to close, for
    // this call only.
    AlbumChoice::unloadForms(AlbumChoice::albumForms() << u"CD_TOURO"_s);
    // Reset only after the forms that work with the number have been unloaded.
    ProcessValues::SelectedAlbumId = 0;
}
