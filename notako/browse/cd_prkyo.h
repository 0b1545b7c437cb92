#pragma once

#include "notako/shell/form.h"

namespace db {
class BoundGrid;
class DataSource;
} // namespace db

// The track list view: the tracks of the album in SelectedAlbumId, read-only;
// a heading click sorts the tracks of the album handed over at that moment.
class CD_PRKYO : public Form {
    Q_OBJECT
public:
    explicit CD_PRKYO(QWidget *parent = nullptr);

protected:
    void loadHandler() override;

private:
    void sortBy(int column);

    db::DataSource *Data1 = nullptr;
    db::BoundGrid *DBGrid1 = nullptr;
};
