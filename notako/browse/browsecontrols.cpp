/*
 * Builds the data sources and album grids that several forms share, so that they agree on
 * database, columns and widths. A form first makes a source and then passes it to addAlbumGrid,
 * which binds the grid to it.
 */
#include "browsecontrols.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/datasource.h"
#include "notako/shell/twips.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

Db::DataSource *BrowseControls::addDataSource(QWidget *form, const QString &name,
                                              const QString &table) {
    auto *source = new Db::DataSource(name, form);
    source->setDatabaseName(u"ONBAKO.mdb"_s);
    // Only a starting value: a form may set another record source before it refreshes, as CD_PRDAY
    // does.
    source->setRecordSource(table);
    return source;
}

Db::BoundGrid *BrowseControls::addAlbumGrid(QWidget *form, const QString &name,
                                            Db::DataSource *source, AlbumGrid kind, int left,
                                            int top, int width, int height) {
    auto *grid = new Db::BoundGrid(name, form);
    Twips::place(grid, left, top, width, height);
    const auto column = [](const QString &field, int twips, Qt::Alignment alignment) {
        return Db::GridColumn{field, field, Twips::toPixels(twips), alignment};
    };
    // The widths add up to 816 + 4 * 1236 = 5760 twips, which fits in the 6252 that CD_SAKYO gives
    // its grids.
    grid->bind(source,
               {column(u"アルバムID"_s, 816, Qt::AlignRight),
                column(u"タイトル"_s, 1236, Qt::AlignLeft),
                column(u"ｱｰﾃｨｽﾄﾒｲ"_s, 1236, Qt::AlignLeft),
                column(u"アーティスト名"_s, 1236, Qt::AlignLeft),
                column(u"ジャンル"_s, 1236, Qt::AlignLeft)},
               {});
    if (kind == AlbumGrid::OneRow)
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}
