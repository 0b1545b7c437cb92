#pragma once

#include "report.h"

namespace kumorin {

// 視聴ランキング: the top 10, 100 or 1000 albums of one period as 視聴合計
// holds them. As in NOTAKO's ranking, an album takes one place, at its highest
// total of the period, equal totals in ascending album number, and an album no
// longer in the collection keeps its place with an empty title.
class RankingReport : public Report {
public:
    explicit RankingReport(const ReportOptions &options);
    void layout(Snapshot &db) override;
    void paintPage(Snapshot &db, QPainter &painter, int page) override;
    bool hasTable() const override { return true; }
    void writeCsv(Snapshot &db, QTextStream &out) override;

private:
    QString selectSql() const;
    qint64 m_places = 0;
    int m_rowsPerPage = 1;
    PagedRows m_rows;
};

// The periods NOTAKO has totals for, "総合" first, then the newest year first.
QStringList rankingPeriods(Snapshot &db);

} // namespace kumorin
