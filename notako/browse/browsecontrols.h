#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace db {
class BoundGrid;
class DataSource;
} // namespace db

// The controls the browse and search forms build alike, placed in twips.
namespace BrowseControls {

// A hidden data source over ONBAKO.mdb with the table as its design record source.
db::DataSource *addDataSource(QWidget *form, const QString &name, const QString &table);

// The five album columns of the browser and the song-title search, in a
// read-only grid: the list grid, or the one-row grid of the chosen album.
enum class AlbumGrid { List, OneRow };
db::BoundGrid *addAlbumGrid(QWidget *form, const QString &name, db::DataSource *source,
                            AlbumGrid kind, int left, int top, int width, int height);

} // namespace BrowseControls
