#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace db {
class BoundGrid;
class DataSource;
} // namespace db

// The controls the browse and search forms build alike, placed in twips.
namespace BrowseControls {

QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, int left, int top,
                 int width);
QPushButton *addButton(QWidget *form, const QString &name, const QString &caption, int left,
                       int top, int width, int height);
// A hidden data source over ONBAKO.mdb with the table as its design record source.
db::DataSource *addDataSource(QWidget *form, const QString &name, const QString &table);

// Empties a combo's edit area, without any signal: opening its row source
// put the list's first value there.
void clearComboText(QComboBox *combo);

// The five album columns of the browser and the song-title search, in a
// read-only grid: the list grid, or the one-row grid of the chosen album.
enum class AlbumGrid { List, OneRow };
db::BoundGrid *addAlbumGrid(QWidget *form, const QString &name, db::DataSource *source,
                            AlbumGrid kind, int left, int top, int width, int height);

} // namespace BrowseControls
