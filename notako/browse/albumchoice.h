#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace Db {
class DataSource;
} // namespace Db

// What the collection browser and the song-title search share: the statements
// over the album table, the chosen album and its hand-over, and the closing of
// the forms that work on a chosen album.
namespace AlbumChoice {

// A criterion: a column compared with a text exactly as the user gave it.
struct Criterion {
    QString column;
    QString text; // filled unless empty; blanks count as filled
};

// The conditions of the filled criteria in order, joined with AND, each with
// its text as a bound parameter, so any character is matched as itself.
struct Filter {
    QString condition; // "タイトル = ? AND ジャンル = ?"; empty when nothing is filled
    QVariantList parameters;
    bool isEmpty() const { return condition.isEmpty(); }
};
Filter buildFilter(const QList<Criterion> &criteria);

// The lookup refresh statement of a combo over a column of the album table.
QString albumLookupStatement(const QString &column);

// The album number in the first field of the source's current row.
std::optional<qint64> albumIdOf(const Db::DataSource &source);

// Shows the album of the list's current row in the chosen-album source. Any
// failure leaves the chosen-album source as it was; nothing is reported.
void showChosenAlbum(const Db::DataSource &list, Db::DataSource &chosen);

// Hands the chosen album over in SelectedAlbumId and shows the form. False,
// with nothing opened, when no album is chosen.
bool openForChosenAlbum(const Db::DataSource &chosen, const QString &form);

// Re-runs a list with its new record source. When that fails (another
// program holds the file) the list keeps what it showed and the user is told
// why (style 48), headed by `failed`: the search did not run. True when it ran.
bool refreshList(Db::DataSource &list, const QString &failed);

// The forms that work on a chosen album, in the order they are closed.
QStringList albumForms();
// Unloads each of these forms that is loaded, in order.
void unloadForms(const QStringList &forms);

} // namespace AlbumChoice
