#pragma once

#include "notako/shell/form.h"

#include <array>

class QLineEdit;
class QPaintEvent;

namespace Db {
class BoundGrid;
class DataSource;
class LookupCombo;
} // namespace Db

// The listening ranking of one period (a period key or 総合): the top ten with
// titles, artists and totals, or a list of the best thousand totals.
class CD_RUNKI : public Form {
    Q_OBJECT
public:
    explicit CD_RUNKI(QWidget *parent = nullptr);

protected:
    void loadHandler() override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int Ranks = 10;
    void buildRankRows();
    void buildHiddenControls();

    void announce();
    void placeAlbums();
    void lookUpNames();
    void showRanks();
    void showBest1000();
    void printAlbumsAndTotals();
    void printNames();
    QString period() const;

    Db::DataSource *Data1 = nullptr;
    Db::DataSource *Data2 = nullptr;
    Db::DataSource *Data3 = nullptr;
    Db::LookupCombo *DBCombo1 = nullptr;
    Db::BoundGrid *DBGrid2 = nullptr;
    std::array<QLineEdit *, Ranks> Text1{}; // titles
    std::array<QLineEdit *, Ranks> Text5{}; // artists
    std::array<QLineEdit *, Ranks> Text2{}; // totals

    // By rank, the first (the most listened) at index 0.
    std::array<qint64, Ranks> RankAlbumId{};
    std::array<qint64, Ranks> RankTotal{};
    std::array<QString, Ranks> RankArtist;
    std::array<QString, Ranks> RankTitle;

    // What the hidden buttons wrote on the form's surface, line by line.
    QStringList m_printed;
};
