#pragma once

#include "report.h"

namespace kumorin {

// 視聴履歴: every listening between two days, day by day, with the album and
// the memo. The day stands on its first line and at the top of each page.
class HistoryReport : public Report {
public:
    explicit HistoryReport(const ReportOptions &options);
    void layout(Snapshot &db) override;
    void paintPage(Snapshot &db, QPainter &painter, int page) override;
    bool hasTable() const override { return true; }
    void writeCsv(Snapshot &db, QTextStream &out) override;

private:
    QStringList parameters() const;
    qint64 m_listenings = 0;
    int m_rowsPerPage = 1;
    PagedRows m_rows;
};

} // namespace kumorin
