#pragma once

#include "notako/shell/form.h"

class QLineEdit;

namespace Db {
class BoundGrid;
class DataSource;
} // namespace Db

// The track entry form: the tracks of the album that the album entry form
// showed when this form loaded, in an editable grid.
class CD_KYOKU : public Form {
    Q_OBJECT
public:
    explicit CD_KYOKU(QWidget *parent = nullptr);

protected:
    void loadHandler() override;
    void unloadHandler() override;

private:
    void fillAlbumNumber(bool typing);
    void save();
    void remove();

    Db::DataSource *Data1 = nullptr;
    Db::BoundGrid *DBGrid1 = nullptr;
    QLineEdit *Text1 = nullptr;
    // The album this form works on, fixed at load: its rows never move to
    // another album, whatever the album form shows meanwhile.
    QString m_album;
};
