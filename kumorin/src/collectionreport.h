#pragma once

#include "report.h"

namespace kumorin {

// 音楽コレクション一覧: the albums of the selection, one line each, in the
// columns the user ticked.
class CollectionReport : public Report {
public:
    explicit CollectionReport(const ReportOptions &options);
    void layout(Snapshot &db) override;
    void paintPage(Snapshot &db, QPainter &painter, int page) override;
    bool hasTable() const override { return true; }
    void writeCsv(Snapshot &db, QTextStream &out) override;

private:
    QString selectSql() const;
    QStringList parameters() const;
    QString subtitle() const;
    PageTable table() const;
    qint64 m_albums = 0;
    int m_rowsPerPage = 1;
    PagedRows m_rows;
};

// The selection's albums, for the reports that go through them.
QString selectionSubtitle(const AlbumSelection &selection);
QStringList selectionParameters(const AlbumSelection &selection);

} // namespace kumorin
