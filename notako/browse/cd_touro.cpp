/*
 * Builds the collection browser and runs its queries. A search, the full list and a heading sort
 * each put a new statement and its parameters into Data1 and refresh it; a move in the list then
 * hands the current album to Data5, which the one-row grid shows. The buttons for the detail view,
 * the entry form and the register read Data5, not the list, so they act on the album last chosen
 * even when a later search finds nothing. The load handler sets the database path on the sources
 * before it opens the first of them.
 */
#include "cd_touro.h"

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
const QString Albums = u"音楽コレクション"_s;
} // namespace

CD_TOURO::CD_TOURO(QWidget *parent)
    : Form(u"CD_TOURO"_s, parent) {
    setWindowTitle(u"音楽コレクション表示／音楽コレクション修正 ／視聴日登録"_s);
    Db::DataSource *data6 = addDataSource(this, u"Data6"_s, Albums);
    Data5 = addDataSource(this, u"Data5"_s, Albums);
    Db::DataSource *data4 = addDataSource(this, u"Data4"_s, Albums);
    Db::DataSource *data3 = addDataSource(this, u"Data3"_s, Albums);
    Db::DataSource *data2 = addDataSource(this, u"Data2"_s, Albums);
    Data1 = addDataSource(this, u"Data1"_s, Albums);
    // The load handler works through this list, so a source left out of it gets neither a database
    // path nor its first refresh.
    m_sources = {data6, Data5, data4, data3, data2, Data1};

    // Built in the tab order, so the title combo has the focus when the form opens.
    // Each combo is named after the label beside it.
    using Controls::nameAfter;
    // The order of these four calls is also the order of m_criteria, and so of the criteria that
    // filter() passes on.
    nameAfter(addLabel(this, u"Label3"_s, u"タイトル"_s, 120, 120, 1212),
              addCombo(u"DBCombo1"_s, data6, u"タイトル"_s, 120, 3852));
    nameAfter(addLabel(this, u"Label4"_s, u"ｱｰﾃｨｽﾄﾒｲ"_s, 120, 480, 1212),
              addCombo(u"DBCombo4"_s, data2, u"ｱｰﾃｨｽﾄﾒｲ"_s, 480, 3012));
    nameAfter(addLabel(this, u"Label5"_s, u"アーティスト名"_s, 120, 840, 1212),
              addCombo(u"DBCombo2"_s, data3, u"アーティスト名"_s, 840, 3012));
    nameAfter(addLabel(this, u"Label6"_s, u"ジャンル"_s, 120, 1200, 1092),
              addCombo(u"DBCombo3"_s, data4, u"ジャンル"_s, 1200, 2052));

    // Positions and sizes are in twips, which the tests take as 15 to a pixel: 6252 by 2652
    // becomes 417 by 177 pixels.
    DBGrid1 = addAlbumGrid(this, u"DBGrid1"_s, Data1, AlbumGrid::List, 120, 1560, 6252, 2652);
    Controls::name(DBGrid1, u"音楽コレクション"_s);
    // Until the first move Data5 still holds the whole table from loading, and the buttons below
    // then act on its first album.
    connect(DBGrid1, &Db::BoundGrid::currentCellMoved, this,
            [this] { AlbumChoice::showChosenAlbum(*Data1, *Data5); });
    connect(DBGrid1, &Db::BoundGrid::headingClicked, this, &CD_TOURO::sortBy);

    connect(addButton(this, u"Command8"_s, u"全データ表示"_s, 2400, 4320, 1332, 372),
            &QPushButton::clicked, this, &CD_TOURO::showAll);
    connect(addButton(this, u"Command2"_s, u"検索開始"_s, 3840, 4320, 1332, 372),
            &QPushButton::clicked, this, &CD_TOURO::search);
    connect(addButton(this, u"Command6"_s, u"ヘルプ"_s, 5280, 4320, 1092, 372),
            &QPushButton::clicked, this, [] { Help::sendF1(); });

    QLabel *label1 = addLabel(this, u"Label1"_s, u"検　索　結　果"_s, 120, 4440, 1692);
    label1->setFont(Fonts::font(u"ＭＳ Ｐゴシック"_s, 12));
    nameAfter(label1,
              addAlbumGrid(this, u"DBGrid2"_s, Data5, AlbumGrid::OneRow, 120, 4800, 6252, 612));

    // A button does nothing when no album is chosen (an empty table).
    connect(addButton(this, u"Command4"_s, u"音楽コレクション表示"_s, 120, 5520, 1812, 372),
            &QPushButton::clicked, this,
            [this] { AlbumChoice::openForChosenAlbum(*Data5, u"CD_PRINT"_s); });
    connect(addButton(this, u"Command5"_s, u"音楽コレクション修正"_s, 2040, 5520, 1812, 372),
            &QPushButton::clicked, this,
            [this] { AlbumChoice::openForChosenAlbum(*Data5, u"CD_WRITE"_s); });
    connect(addButton(this, u"Command1"_s, u"視聴日登録"_s, 3960, 5520, 1212, 372),
            &QPushButton::clicked, this, &CD_TOURO::registerListening);
    connect(addButton(this, u"Command3"_s, u"終了"_s, 5280, 5520, 1092, 372), &QPushButton::clicked,
            this, [this] { FormManager::instance().unload(objectName()); });

    Twips::setOuterSize(this, 6504, 6012);
}

Db::LookupCombo *CD_TOURO::addCombo(const QString &name, Db::DataSource *rowSource,
                                    const QString &column, int top, int width) {
    auto *combo = new Db::LookupCombo(name, this);
    Twips::place(combo, 1440, top, width, 276);
    combo->setRowSource(rowSource, column, AlbumChoice::albumLookupStatement(column));
    combo->narrowAsTyped(u"音楽コレクション"_s, column);
    // This entry is what makes the combo count in searches and sorts; filter() knows no other list
    // of combos.
    m_criteria.append({combo, column});
    return combo;
}

void CD_TOURO::loadHandler() {
    Twips::moveOuter(this, 1000, 100);
    for (Db::DataSource *source : std::as_const(m_sources))
        source->setDatabaseName(ProcessValues::DatabasePath);
    // Each opens its design record source, the whole album table.
    for (Db::DataSource *source : std::as_const(m_sources))
        (void)source->refresh();
}

// Reads the combos at the moment of the call, so text changed since the last search counts at
// once. Empty combos are passed on as well; a single blank is a criterion like other text and
// matches no title here by accident of trimming.
AlbumChoice::Filter CD_TOURO::filter() const {
    QList<AlbumChoice::Criterion> criteria;
    for (const auto &[combo, column] : m_criteria)
        criteria.append({column, combo->currentText()});
    return AlbumChoice::buildFilter(criteria);
}

// With no criterion it returns before it touches Data1, so the list stays as it is instead of
// growing to the whole table.
void CD_TOURO::search() {
    const AlbumChoice::Filter found = filter();
    if (found.isEmpty())
        return;
    // The condition and the parameters must come from the same Filter, because the one is filled
    // in from the other.
    Data1->setRecordSource(u"SELECT * FROM 音楽コレクション WHERE "_s + found.condition);
    Data1->setParameters(found.parameters);
    (void)AlbumChoice::refreshList(*Data1, u"検索出来ませんでした。"_s);
}

// Leaves the text in the combos alone, so a later heading sort applies it again: with genre Jazz
// typed, this lists all albums, and a click on a heading then narrows them to Jazz.
void CD_TOURO::showAll() {
    Data1->setRecordSource(u"SELECT * FROM 音楽コレクション WHERE アルバムID > 0"_s);
    // Drops the parameters of an earlier search, for which this statement has no place.
    Data1->setParameters({});
    (void)AlbumChoice::refreshList(*Data1, u"全データを表示出来ませんでした。"_s);
}

// Sorts what the combos ask for as they stand now, whatever filled the list last.
void CD_TOURO::sortBy(int column) {
    // A column without a field name ends the sort here, with the list untouched.
    const QString field = DBGrid1->sourceModel()->columns().value(column).field;
    if (field.isEmpty())
        return;
    const AlbumChoice::Filter found = filter();
    // A column name cannot be a bound parameter, so the field is joined into the text; it comes
    // from the grid's columns, not from what the user typed.
    Data1->setRecordSource(found.isEmpty() ? u"Select * From 音楽コレクション Order By "_s + field
                                           : u"SELECT * FROM 音楽コレクション WHERE "_s +
                                                 found.condition + u" ORDER BY "_s + field);
    Data1->setParameters(found.parameters);
    (void)Data1->refresh();
}

// Fills the hand-over values before it shows the register, since a form can read them as early as
// its load handler. Without a chosen album it leaves the earlier values as they are.
void CD_TOURO::registerListening() {
    const std::optional<qint64> id = AlbumChoice::albumIdOf(*Data5);
    if (!id)
        return;
    ProcessValues::SelectedAlbumId = *id;
    // A failed read gives an empty text, as a null column does, so no title or artist of an
    // earlier album stays behind. Columns count from 0: the title is 1 and the artist name 3.
    const auto text = [this](int column) {
        const Db::Result<QVariant> value = Data5->value(column);
        return value ? value.value().toString() : QString();
    };
    ProcessValues::SelectedAlbumTitle = text(1);
    ProcessValues::SelectedArtistName = text(3);
    // Until the register is part of the program, no form of that name exists.
    FormManager::instance().show(u"CD_CICYO"_s);
}

void CD_TOURO::unloadHandler() {
    // Each closes with its own closing steps while the chosen album is still
    // handed over; the register brings the listening totals up to date there.
    AlbumChoice::unloadForms(AlbumChoice::albumForms());
    // Must follow the unloading: reset earlier, the closing steps of those forms would meet album
    // 0.
    ProcessValues::SelectedAlbumId = 0;
}
