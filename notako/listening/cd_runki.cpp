/*
 * Builds the ranking window and fills it from the listening totals of the period standing in the
 * combo box. One button runs a query per rank, each leaving out the albums already placed, then
 * looks up the names and fills the rank rows; another lists the period's totals in a grid laid
 * over those rows. Both displays share Data1, which is given a new statement and period before
 * each of their refreshes. The member arrays carry the ranks from the placing step to the look-up
 * and on to the boxes, so those steps have to run in that order.
 */
#include "cd_runki.h"

#include "formcontrols.h"
#include "notako/core/totalsupkeep.h"
#include "notako/shell/controls.h"

#include "notako/boundwidgets/boundcontrols.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/shell/fonts.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/messagebox.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;
using Controls::addButton;
using Controls::addLabel;

namespace {

// Index 0 is the first rank. buildRankRows reads an entry for each k below Ranks, so the two must
// keep the same length.
const QString Ordinals[] = {u"第１位"_s, u"第２位"_s, u"第３位"_s, u"第４位"_s, u"第５位"_s,
                            u"第６位"_s, u"第７位"_s, u"第８位"_s, u"第９位"_s, u"第１０位"_s};

// The best album of the period not yet placed comes first; equal totals in
// ascending album number. The period is the statement's one parameter.
QString rankQuery(const qint64 *placed, int count) {
    // With albums 7 and 3 placed, the condition goes on with "<> 7" and "<> 3"; with a count of 0
    // only the period restricts it. Because albums are shut out by number and not by row, a second
    // row of a placed album cannot take another rank.
    QString sql = u"SELECT TOP 10 視聴合計.アルバムID, 視聴合計.合計 FROM 視聴合計 WHERE "
                  u"視聴合計.日付ID = ?"_s;
    for (int i = 0; i < count; ++i)
        sql += u" AND 視聴合計.アルバムID <> "_s + Db::sqlNumber(placed[i]);
    return sql + u" ORDER BY 視聴合計.合計 DESC, 視聴合計.アルバムID"_s;
}

// Every row of the period: an album with two rows is listed twice; totals of
// albums no longer in the collection are left out.
const QString Best1000Query =
    u"SELECT TOP 1000 視聴合計.アルバムID, 音楽コレクション.タイトル, "
    u"音楽コレクション.アーティスト名, 視聴合計.合計 FROM 視聴合計 INNER JOIN 音楽コレクション ON "
    u"視聴合計.アルバムID = 音楽コレクション.アルバムID WHERE 視聴合計.日付ID = ? "
    u"ORDER BY 視聴合計.合計 DESC, 視聴合計.アルバムID"_s;

// A failed read gives empty text, just as a null field does, so a caller cannot tell the two
// apart.
QString textOf(const Db::Result<QVariant> &value) {
    return value ? value.value().toString() : QString();
}

// The form becomes the box's parent and deletes it, so the pointers kept in the member arrays need
// no clean-up of their own.
QLineEdit *addTextBox(QWidget *form, const QString &name, int left, int top, int width,
                      int height) {
    auto *box = new QLineEdit(form);
    box->setObjectName(name);
    Twips::place(box, left, top, width, height);
    return box;
}

} // namespace

CD_RUNKI::CD_RUNKI(QWidget *parent)
    : Form(u"CD_RUNKI"_s, parent) {
    setWindowTitle(u"視聴ランキング表示"_s);
    Data3 = new Db::DataSource(u"Data3"_s, this);
    Data2 = new Db::DataSource(u"Data2"_s, this);
    Data1 = new Db::DataSource(u"Data1"_s, this);
    // This file name lasts only until loadHandler puts the process's database path in its place,
    // before the refresh.
    for (Db::DataSource *source : {Data3, Data2, Data1})
        source->setDatabaseName(u"ONBAKO.mdb"_s);
    Data3->setRecordSource(u"音楽コレクション"_s);
    Data2->setRecordSource(u"視聴合計"_s);
    Data1->setRecordSource(u"視聴合計"_s);

    QLabel *label1 = addLabel(this, u"Label1"_s, u"ランキング選択"_s, 120, 240, 1332, 252);
    DBCombo1 = new Db::LookupCombo(u"DBCombo1"_s, this);
    Twips::place(DBCombo1, 1440, 240, 1332, 276);
    Controls::nameAfter(label1, DBCombo1);
    // DISTINCT offers a period once however many albums have a total for it: 025, 026, 総合 and 総合
    // again make three entries.
    DBCombo1->setRowSource(Data2, u"日付ID"_s,
                           u"SELECT DISTINCT 視聴合計.日付ID FROM 視聴合計 WHERE 0 <= ID "_s);
    connect(addButton(this, u"Command4"_s, u"結果発表"_s, 3720, 240, 972, 252),
            &QPushButton::clicked, this, &CD_RUNKI::announce);
    connect(addButton(this, u"Command7"_s, u"ベスト１０００"_s, 4800, 240, 1212, 252),
            &QPushButton::clicked, this, &CD_RUNKI::showBest1000);
    connect(addButton(this, u"Command6"_s, u"ヘルプ"_s, 6120, 240, 732, 252), &QPushButton::clicked,
            this, [] { Help::sendF1(); });
    // The manager is asked by object name, so that name has to agree with the one used at
    // registration.
    connect(addButton(this, u"Command5"_s, u"終了"_s, 6960, 240, 732, 252), &QPushButton::clicked,
            this, [this] { FormManager::instance().unload(objectName()); });
    addLabel(this, u"Label3"_s, u"合計"_s, 8400, 240, 612, 252);

    buildRankRows();

    DBGrid2 = new Db::BoundGrid(u"DBGrid2"_s, this);
    const QFont gridFont = Fonts::font(u"ＭＳ Ｐゴシック"_s, 9);
    DBGrid2->setFont(gridFont);
    DBGrid2->horizontalHeader()->setFont(gridFont);
    // From 600 down for 3732 twips, so to 4332. That covers the last rank row, which ends at 3960
    // + 264 = 4224.
    Twips::place(DBGrid2, 0, 600, 9132, 3732);
    Controls::name(DBGrid2, u"ベスト１０００"_s);
    // Headed by the field names. The album number is locked: an edited number
    // would move the total to another album.
    DBGrid2->bind(Data1,
                  {{u"アルバムID"_s, u"アルバムID"_s, 80, Qt::AlignLeft,
                    Db::GridColumn::Format::AsStored, true},
                   {u"タイトル"_s, u"タイトル"_s, 250},
                   {u"アーティスト名"_s, u"アーティスト名"_s, 170},
                   {u"合計"_s, u"合計"_s, 60}},
                  {false, false, true});
    DBGrid2->hide();
    DBGrid2->raise(); // over the rank rows when shown

    buildHiddenControls();
    Twips::setOuterSize(this, 9132, 4332);
}

// Fills the three box arrays, which hold null pointers until then; showRanks and both display
// buttons use them unchecked.
void CD_RUNKI::buildRankRows() {
    // Row 0 is larger and blue; its label is only larger.
    const QFont large = Fonts::font(u"ＭＳ Ｐゴシック"_s, 12);
    for (int k = 0; k < Ranks; ++k) {
        const bool first = k == 0;
        // Row 0 is taller and is followed by a gap; from 1080 on the rows are 360 apart, so row 3
        // stands at 1080 + 360 * 2 = 1800.
        const int top = first ? 600 : 1080 + 360 * (k - 1);
        const int height = first ? 360 : 264;
        // Counts from zero: "Text1(0)" is the title box of the first rank.
        const QString index = u"(%1)"_s.arg(k);
        QLabel *label = addLabel(this, u"Label2"_s + index, Ordinals[k], first ? 120 : 240, top,
                                 first ? 732 : 612, 252);
        Text1[k] = addTextBox(this, u"Text1"_s + index, 960, top, first ? 5052 : 4332, height);
        Text5[k] = addTextBox(this, u"Text5"_s + index, 6120, top, 1932, height);
        // These blanks stand until the first ranking; showRanks then overwrites them, with empty
        // text for an empty rank.
        Text5[k]->setText(u"        "_s);
        Text2[k] = addTextBox(this, u"Text2"_s + index, 8160, top, 852, height);
        // Each box is named by its rank and its column.
        Controls::name(Text1[k], Ordinals[k] + u" タイトル"_s);
        Controls::name(Text5[k], Ordinals[k] + u" アーティスト名"_s);
        Controls::name(Text2[k], Ordinals[k] + u" 合計"_s);
        if (first) {
            label->setFont(large);
            for (QLineEdit *box : {Text1[k], Text5[k], Text2[k]}) {
                box->setFont(large);
                // Changed on a copy of the box's own palette, so its other colours stay as they
                // were.
                QPalette blue = box->palette();
                blue.setColor(QPalette::Text, QColor(0, 0, 255));
                box->setPalette(blue);
            }
        }
    }
}

void CD_RUNKI::buildHiddenControls() {
    // The name look-up's bound boxes, a small grid and three buttons the owner
    // cannot reach.
    QLineEdit *text3 = addTextBox(this, u"Text3"_s, 2400, 0, 1692, 264);
    QLineEdit *text4 = addTextBox(this, u"Text4"_s, 4080, 0, 1692, 264);
    // Both boxes hang on Data3, which lookUpNames points at one album after another; its statement
    // there selects these same two fields.
    Db::bindLineEdit(*Data3, text3, u"アーティスト名"_s);
    Db::bindLineEdit(*Data3, text4, u"タイトル"_s);
    Controls::name(text3, u"アーティスト名"_s);
    Controls::name(text4, u"タイトル"_s);
    auto *grid = new Db::BoundGrid(u"DBGrid1"_s, this);
    Controls::name(grid, u"視聴合計"_s);
    // Bound to Data1 like the visible list, so both grids look at the result of whichever
    // statement ran last.
    grid->bind(Data1, {}, {});
    // This runs the placing step alone: the rank arrays change, but the rank boxes keep their text
    // until showRanks runs.
    QPushButton *sort = addButton(this, u"Command1"_s, u"ソート"_s, 0, 0, 0, 0);
    connect(sort, &QPushButton::clicked, this, &CD_RUNKI::placeAlbums);
    QPushButton *show = addButton(this, u"Command2"_s, u"表示"_s, 0, 0, 0, 0);
    connect(show, &QPushButton::clicked, this, &CD_RUNKI::printAlbumsAndTotals);
    QPushButton *names = addButton(this, u"Command3"_s, u"名前"_s, 0, 0, 0, 0);
    connect(names, &QPushButton::clicked, this, &CD_RUNKI::printNames);
    // The element type is spelled out because the pointers are of different classes, from which
    // the compiler could not deduce one.
    for (QWidget *hidden : std::initializer_list<QWidget *>{text3, text4, grid, sort, show, names})
        hidden->hide();
}

void CD_RUNKI::loadHandler() {
    Twips::moveOuter(this, 100, 1000);
    // Totals whose upkeep failed at a register's close are counted again first;
    // a failure here was already told and stays remembered.
    (void)Listening::RecountRemembered(ProcessValues::DatabasePath);
    // Comes after the recount, so the sources are read with its results in place. A failed refresh
    // is passed over here; showBest1000 reports a failure of its own.
    for (Db::DataSource *source : {Data3, Data2, Data1}) {
        source->setDatabaseName(ProcessValues::DatabasePath);
        (void)source->refresh();
    }
}

// The text may be typed as well as picked and is not checked against the list. It travels as a
// query parameter, so a quote in it is just another character to compare.
QString CD_RUNKI::period() const {
    return DBCombo1->currentText();
}

// "結果発表": ten queries, each placing the best album not yet placed.
void CD_RUNKI::announce() {
    placeAlbums();
    lookUpNames();
    showRanks();
    // Needed when the long list was up, since showBest1000 hid the rank boxes and put the grid in
    // their place.
    DBGrid2->hide();
    for (int k = 0; k < Ranks; ++k)
        for (QLineEdit *box : {Text1[k], Text5[k], Text2[k]})
            box->show();
}

void CD_RUNKI::placeAlbums() {
    // Clearing first lets 0 mean "no album" at whatever rank the loop does not reach, whichever
    // return ends it; lookUpNames skips a rank on that 0.
    RankAlbumId.fill(0);
    RankTotal.fill(0);
    // Say albums 1 and 2 have 5 and album 3 has 3. Round 0 takes 1, round 1 shuts it out and takes
    // 2, round 2 takes 3, and round 3 finds no row and ends, leaving indexes 3 to 9 at zero.
    for (int r = 0; r < Ranks; ++r) {
        Data1->setRecordSource(rankQuery(RankAlbumId.data(), r));
        Data1->setParameters({period()});
        // The ranks from here on stay empty.
        if (!Data1->refresh() || !Data1->hasCurrentRow())
            return;
        // Just the row that is current after the refresh counts; the runners-up are fetched again
        // next round with this album shut out.
        const Db::Result<QVariant> album = Data1->value(u"アルバムID"_s);
        const Db::Result<QVariant> total = Data1->value(u"合計"_s);
        if (!album || !total)
            return;
        RankAlbumId[r] = album.value().toLongLong();
        RankTotal[r] = total.value().toLongLong();
    }
}

void CD_RUNKI::lookUpNames() {
    // An empty rank, an album no longer in the collection and an empty field
    // give empty text.
    for (int r = 0; r < Ranks; ++r) {
        // Cleared before the checks below, or a rank skipped this time would keep the name from an
        // earlier period.
        RankArtist[r].clear();
        RankTitle[r].clear();
        if (RankAlbumId[r] == 0)
            continue;
        Data3->setRecordSource(u"SELECT アーティスト名 ,タイトル FROM 音楽コレクション WHERE "
                               u"アルバムID = "_s +
                               Db::sqlNumber(RankAlbumId[r]));
        // Goes on instead of stopping as placeAlbums does: one album without a row says nothing
        // about the ranks after it.
        if (!Data3->refresh() || !Data3->hasCurrentRow())
            continue;
        RankArtist[r] = textOf(Data3->value(u"アーティスト名"_s));
        RankTitle[r] = textOf(Data3->value(u"タイトル"_s));
    }
}

void CD_RUNKI::showRanks() {
    // Shown from their beginning, as the bound boxes are: a long title or
    // artist would otherwise show only its end.
    const auto show = [](QLineEdit *box, const QString &text) {
        box->setText(text);
        // setText leaves the cursor at the end with the view scrolled to it; position 0 scrolls it
        // back.
        box->setCursorPosition(0);
    };
    for (int k = 0; k < Ranks; ++k) {
        show(Text1[k], RankTitle[k]);
        show(Text5[k], RankArtist[k]);
        // An empty rank shows 0 here, whereas before the first ranking the box is blank.
        show(Text2[k], QString::number(RankTotal[k]));
    }
}

void CD_RUNKI::showBest1000() {
    Data1->setRecordSource(Best1000Query);
    Data1->setParameters({period()});
    // The result is kept until the displays have switched, so the message comes up over the list
    // and not over the old ranks. A period without rows is no failure and just leaves the list
    // empty.
    const Db::Status status = Data1->refresh();
    for (int k = 0; k < Ranks; ++k)
        for (QLineEdit *box : {Text1[k], Text5[k], Text2[k]})
            box->hide();
    DBGrid2->show();
    if (!status)
        MessageBox::show(u"ランキングを読み出せませんでした。"_s, MessageBox::ExclamationOk);
}

// Each press adds ten lines. Nothing empties m_printed, so the text grows downwards for as long as
// the form lives.
void CD_RUNKI::printAlbumsAndTotals() {
    for (int r = 0; r < Ranks; ++r)
        m_printed << u"%1    %2"_s.arg(RankAlbumId[r]).arg(RankTotal[r]);
    update();
}

// Works on the albums placed last and does not place them again; a rank without names prints as
// "-----" alone.
void CD_RUNKI::printNames() {
    lookUpNames();
    showRanks();
    for (int r = 0; r < Ranks; ++r)
        m_printed << RankArtist[r] + u"-----"_s + RankTitle[r];
    update();
}

void CD_RUNKI::paintEvent(QPaintEvent *event) {
    // The base class paints first, so that the lines land on top of its surface; child controls
    // still cover them.
    Form::paintEvent(event);
    if (m_printed.isEmpty())
        return;
    QPainter painter(this);
    const int line = fontMetrics().height();
    // drawText takes the baseline as its y, hence i + 1: at a line height of 16 the first line
    // sits on 16, where 0 would put it above the edge.
    for (int i = 0; i < m_printed.size(); ++i)
        painter.drawText(0, line * (i + 1), m_printed.at(i));
}
