#pragma once

#include "charts.h"
#include "report.h"

namespace kumorin {

// 統計: four pages. Listenings per year and per month of one year; the top
// genres and artists by listenings and by albums held; albums bought per year
// and the collection by medium; and 年間まとめ, one year on one page.
class StatisticsReport : public Report {
public:
    explicit StatisticsReport(const ReportOptions &options);
    void layout(Snapshot &db) override;
    void paintPage(Snapshot &db, QPainter &painter, int page) override;
    int year() const { return m_year; }

private:
    struct Ranked {
        QString name;
        qint64 count;
    };
    struct Album {
        QString id, title, artist, detail;
    };
    void readListenings(Snapshot &db);
    void readYear(Snapshot &db);
    std::vector<Ranked> ranked(Snapshot &db, const QString &sql);
    void paintListenings(QPainter &painter);
    void paintGenresAndArtists(QPainter &painter);
    void paintCollection(QPainter &painter);
    void paintYear(QPainter &painter);

    int m_year = 0;
    ChartData m_perYear, m_perMonth, m_bought, m_media;
    std::vector<Ranked> m_top[4]; // genres, artists; by listenings, by albums
    qint64 m_days = 0, m_listenings = 0, m_heard = 0, m_firstCount = 0;
    std::vector<Album> m_yearTop, m_first;
};

} // namespace kumorin
