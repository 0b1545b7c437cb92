#pragma once

#include "notako/shell/form.h"

namespace Db {
class BoundGrid;
class DataSource;
} // namespace Db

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

    Db::DataSource *Data1 = nullptr;
    Db::BoundGrid *DBGrid1 = nullptr;
};
