#pragma once

#include "notako/shell/form.h"

namespace Db {
class BoundGrid;
class DataSource;
class LookupCombo;
} // namespace Db

// The song-title search: the albums that hold a track of the given title (an
// album once per such track), sorted by a column on request; hands the chosen
// album to the detail view. It never writes to the database.
class CD_SAKYO : public Form {
    Q_OBJECT
public:
    explicit CD_SAKYO(QWidget *parent = nullptr);

protected:
    void loadHandler() override;
    void unloadHandler() override;

private:
    void search();
    void sortBy(int column);

    Db::DataSource *Data1 = nullptr;
    Db::DataSource *Data5 = nullptr;
    Db::DataSource *Data6 = nullptr;
    Db::LookupCombo *DBCombo1 = nullptr;
    Db::BoundGrid *DBGrid1 = nullptr;
    // The title of the last search that ran; the heading sorts work on it.
    QString SearchTitle;
};
