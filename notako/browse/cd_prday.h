#pragma once

#include "notako/shell/form.h"

namespace Db {
class BoundGrid;
class DataSource;
} // namespace Db

// The listening-date view: the days on which the album in SelectedAlbumId was
// listened to, oldest first, with their memos; read-only.
class CD_PRDAY : public Form {
    Q_OBJECT
public:
    explicit CD_PRDAY(QWidget *parent = nullptr);

protected:
    void loadHandler() override;

private:
    Db::DataSource *Data1 = nullptr;
    Db::BoundGrid *DBGrid1 = nullptr;
};
