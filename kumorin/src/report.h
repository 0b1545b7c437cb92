#pragma once

#include "pageformat.h"
#include "reportoptions.h"
#include "snapshot.h"

#include <QDate>

#include <memory>
#include <optional>

class QPainter;
class QTextStream;

namespace kumorin {

// One report laid out as pages. layout() reads what the page count needs
// (counts, not rows); paintPage() reads and paints one page. Pages painted in
// order from one snapshot continue where the previous page stopped, so a long
// report is read once from start to end and never held in memory whole.
class Report {
public:
    Report(const ReportOptions &options);
    virtual ~Report() = default;

    virtual void layout(Snapshot &db) = 0;
    int pageCount() const { return m_pageCount; }
    virtual void paintPage(Snapshot &db, QPainter &painter, int page) = 0;

    // The reports that are a table write it as CSV: a header of the column
    // names, then one line per row.
    virtual bool hasTable() const { return false; }
    virtual void writeCsv(Snapshot &, QTextStream &) {}

    const ReportOptions &options() const { return m_options; }
    const PageFormat &format() const { return m_format; }
    QString title() const { return reportTitle(m_options.kind); }

protected:
    void paintHeader(QPainter &painter, int page, const QString &subtitle) const;
    ReportOptions m_options;
    PageFormat m_format;
    QDate m_made;
    int m_pageCount = 1;
};

std::unique_ptr<Report> makeReport(const ReportOptions &options);

// The rows of one statement read page by page: the rows of the next page
// continue the same statement; any other page starts it again at its first
// row (OFFSET), which is what a preview that jumps about needs.
class PagedRows {
public:
    PagedRows(QString sql, QStringList parameters);
    // Positions the rows so that next() gives row first (counted from 0).
    void seek(Snapshot &db, qint64 first);
    bool next();
    Query &row() { return *m_query; }

private:
    QString m_sql;
    QStringList m_parameters;
    quint64 m_snapshot = 0;
    qint64 m_nextRow = -1;
    std::optional<Query> m_query;
};

// A CSV field: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString &text);
void writeCsvLine(QTextStream &out, const QStringList &fields);

} // namespace kumorin
