/*
 * Shows the dates and memos stored for one album in a grid. The constructor builds the controls
 * and binds the grid to Data1; loadHandler then points Data1 at the current database and at the
 * album in SelectedAlbumId, and runs the query. The album is read once per load, so a later change
 * of SelectedAlbumId does not alter the rows shown.
 */
#include "cd_prday.h"

#include "browsecontrols.h"
#include "notako/shell/controls.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QHeaderView>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace BrowseControls;
using Controls::addButton;
using Controls::addLabel;

CD_PRDAY::CD_PRDAY(QWidget *parent)
    : Form(u"CD_PRDAY"_s, parent) {
    setWindowTitle(u"視聴日表示"_s);
    Data1 = addDataSource(this, u"Data1"_s, u"視聴日"_s);

    // In the tab order: the grid first, so it has the focus when the form opens.
    DBGrid1 = new Db::BoundGrid(u"DBGrid1"_s, this);
    // The grid ends at 120 + 4932 = 5052 twips, the same right edge as the 終了 button at 3960 +
    // 1092.
    Twips::place(DBGrid1, 120, 120, 4932, 2892);
    Controls::name(DBGrid1, u"視聴日"_s);
    DBGrid1->bind(Data1,
                  {{u"日付"_s, u"日付"_s, Twips::toPixels(2508), Qt::AlignHCenter,
                    Db::GridColumn::Format::LongDate},
                   {u"メモ"_s, u"メモ"_s, Twips::toPixels(2136), Qt::AlignHCenter}},
                  {});
    // The dates stay in date order: a heading click sorts nothing.
    DBGrid1->horizontalHeader()->setSectionsClickable(false);

    connect(addButton(this, u"Command2"_s, u"ヘルプ"_s, 2760, 3120, 1092, 252),
            &QPushButton::clicked, this, [] { Help::sendF1(); });
    connect(addButton(this, u"Command1"_s, u"終了"_s, 3960, 3120, 1092, 252), &QPushButton::clicked,
            this, [this] { FormManager::instance().unload(objectName()); });

    Twips::setOuterSize(this, 5172, 3468);
}

void CD_PRDAY::loadHandler() {
    Twips::moveOuter(this, 1000, 1400);
    // The path and the statement must both be set before refresh, which would otherwise run with
    // the values given in the constructor.
    Data1->setDatabaseName(ProcessValues::DatabasePath);
    Data1->setRecordSource(u"SELECT 日付,アルバムID,メモ FROM 視聴日 WHERE アルバムID = "_s +
                           Db::sqlNumber(ProcessValues::SelectedAlbumId.toNumber()) +
                           u" ORDER BY 日付"_s);
    (void)Data1->refresh();
    DBGrid1->setFocus();
}
