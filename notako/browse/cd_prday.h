#pragma once

#include "notako/shell/form.h"

namespace db {
class BoundGrid;
class DataSource;
} // namespace db

// The listening-date view: the days on which the album in SelectedAlbumId was
// listened to, oldest first, with their memos; read-only.
class CD_PRDAY : public Form {
    Q_OBJECT
public:
    explicit CD_PRDAY(QWidget *parent = nullptr);

protected:
    void loadHandler() override;

private:
    db::DataSource *Data1 = nullptr;
    db::BoundGrid *DBGrid1 = nullptr;
};
