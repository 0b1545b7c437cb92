#pragma once

#include "albumchoice.h"

#include "notako/shell/form.h"

namespace Db {
class BoundGrid;
class DataSource;
class LookupCombo;
} // namespace Db

// The collection browser: lists the albums, narrows the list by title, artist
// name reading, artist name and genre, sorts it by a column, and hands the
// chosen album to the detail view, the album entry form or the listening-date
// register. It never writes to the database.
class CD_TOURO : public Form {
    Q_OBJECT
public:
    explicit CD_TOURO(QWidget *parent = nullptr);

protected:
    void loadHandler() override;
    void unloadHandler() override;

private:
    Db::LookupCombo *addCombo(const QString &name, Db::DataSource *rowSource, const QString &column,
                              int top, int width);
    AlbumChoice::Filter filter() const;
    void search();
    void showAll();
    void sortBy(int column);
    void registerListening();

    Db::DataSource *Data1 = nullptr;
    Db::DataSource *Data5 = nullptr;
    QList<Db::DataSource *> m_sources; // in the order the load handler opens them
    // The criteria's combos in the order of the filter: title, artist name
    // reading, artist name, genre.
    QList<QPair<Db::LookupCombo *, QString>> m_criteria;
    Db::BoundGrid *DBGrid1 = nullptr;
};
