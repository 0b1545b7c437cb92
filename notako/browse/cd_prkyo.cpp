#include "cd_prkyo.h"

#include "browsecontrols.h"
#include "notako/shell/controls.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/shell/formmanager.h"
#include "notako/shell/help.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace BrowseControls;
using Controls::addButton;
using Controls::addLabel;

CD_PRKYO::CD_PRKYO(QWidget *parent)
    : Form(u"CD_PRKYO"_s, parent) {
    setWindowTitle(u"収録曲表示"_s);
    Data1 = addDataSource(this, u"Data1"_s, u"収録曲"_s);

    // In the tab order: the grid first, so it has the focus when the form opens.
    DBGrid1 = new Db::BoundGrid(u"DBGrid1"_s, this);
    Twips::place(DBGrid1, 120, 120, 5532, 4212);
    Controls::name(DBGrid1, u"収録曲"_s);
    DBGrid1->bind(Data1,
                  {{u"曲順"_s, u"曲順"_s, Twips::toPixels(516)},
                   {u"収録曲"_s, u"収録曲"_s, Twips::toPixels(3576)},
                   {u"コメント"_s, u"コメント"_s, Twips::toPixels(1236)}},
                  {});
    connect(DBGrid1, &Db::BoundGrid::headingClicked, this, &CD_PRKYO::sortBy);

    connect(addButton(this, u"Command2"_s, u"ヘルプ"_s, 3360, 4440, 1092, 252),
            &QPushButton::clicked, this, [] { Help::sendF1(); });
    connect(addButton(this, u"Command1"_s, u"終了"_s, 4560, 4440, 1092, 252), &QPushButton::clicked,
            this, [this] { FormManager::instance().unload(objectName()); });

    Twips::setOuterSize(this, 5808, 4776);
}

void CD_PRKYO::loadHandler() {
    Twips::moveOuter(this, 1000, 100);
    Data1->setDatabaseName(ProcessValues::DatabasePath);
    // The tracks as they were stored: an unordered query would come in the
    // order of the album's index, which sorts them by track number as text.
    Data1->setRecordSource(
        u"SELECT 収録曲.曲順,収録曲.収録曲,収録曲.コメント FROM 収録曲 WHERE アルバムID = "_s +
        Db::sqlNumber(ProcessValues::SelectedAlbumId.toNumber()) + u" ORDER BY 収録曲.ID"_s);
    (void)Data1->refresh();
    DBGrid1->setFocus();
}

// Lists the tracks of the album handed over now, which may be another album
// than the one the view opened with.
void CD_PRKYO::sortBy(int column) {
    const QString field = DBGrid1->sourceModel()->columns().value(column).field;
    if (field.isEmpty())
        return;
    Data1->setRecordSource(u"Select * From 収録曲"_s + u" WHERE アルバムID = "_s +
                           Db::sqlNumber(ProcessValues::SelectedAlbumId.toNumber()) +
                           u" Order By "_s + field);
    (void)Data1->refresh();
}
