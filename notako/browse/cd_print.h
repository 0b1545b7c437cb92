#pragma once

#include "notako/shell/form.h"

class QLineEdit;

namespace Db {
class DataSource;
} // namespace Db

// The album detail view: the twelve stored fields of the album handed over in
// SelectedAlbumId when the form loads, in bound boxes that the user may change
// (stored when the form closes, unless cancelled); leads on to the album's
// track list and listening dates.
class CD_PRINT : public Form {
    Q_OBJECT
public:
    explicit CD_PRINT(QWidget *parent = nullptr);

protected:
    void loadHandler() override;
    void unloadHandler() override;

private:
    Db::DataSource *Data1 = nullptr;
    QList<QLineEdit *> m_boxes; // Text1(0) to Text1(10); the remarks box is Text1(11)
};
