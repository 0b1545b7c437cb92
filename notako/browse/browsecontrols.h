#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace Db {
class BoundGrid;
class DataSource;
} // namespace Db

// The controls the browse and search forms build alike, placed in twips.
namespace BrowseControls {

// A hidden data source over ONBAKO.mdb with the table as its design record source.
Db::DataSource *addDataSource(QWidget *form, const QString &name, const QString &table);

// The five album columns of the browser and the song-title search, in a
// read-only grid: the list grid, or the one-row grid of the chosen album.
enum class AlbumGrid { List, OneRow };
Db::BoundGrid *addAlbumGrid(QWidget *form, const QString &name, Db::DataSource *source,
                            AlbumGrid kind, int left, int top, int width, int height);

} // namespace BrowseControls
