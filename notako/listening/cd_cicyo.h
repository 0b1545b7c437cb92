#pragma once

#include "notako/shell/form.h"

#include <QSet>

#include <array>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace Db {
class BoundGrid;
class Connection;
class DataSource;
} // namespace Db

// The listening-date register: the listenings of the album handed over by the
// browser, one row each with its day and a memo. Closing it brings the album's
// listening totals up to date.
class CD_CICYO : public Form {
    Q_OBJECT
public:
    explicit CD_CICYO(QWidget *parent = nullptr);

    // The album whose listenings the form lists; every write goes to it.
    qint64 registerAlbumId() const { return RegisterAlbumId; }

protected:
    void loadHandler() override;
    void activateHandler() override;
    void unloadHandler() override;

private:
    void registerListening();
    void remove();
    void recountTotals();

    Db::DataSource *Data1 = nullptr;
    Db::BoundGrid *DBGrid1 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    std::array<QLabel *, 3> Label4{};
    // Set from SelectedAlbumId each time the list is queried, so rows are always
    // written for the album listed, whatever another form hands over meanwhile.
    qint64 RegisterAlbumId = 0;
    // Every album whose listenings changed while it was listed: each gets its
    // totals upkeep at the close, not only the one listed last.
    QSet<qint64> m_changedAlbums;
    std::shared_ptr<Db::Connection> m_connection;
};
