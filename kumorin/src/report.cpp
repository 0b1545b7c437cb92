/*
 * Holds what the reports share: the page header, the choice of class for a kind, reading a
 * statement page by page, and CSV lines. A report copies its options and takes the date once, at
 * construction, so all its pages carry the same date. PagedRows keeps its query open between pages
 * and goes on with it only if the wanted row is the next one in the same snapshot.
 */
#include "report.h"

#include "albumreport.h"
#include "collectionreport.h"
#include "historyreport.h"
#include "rankingreport.h"
#include "statisticsreport.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace kumorin {

Report::Report(const ReportOptions &options)
    : m_options(options)
    , m_made(QDate::currentDate()) {
    m_format.landscape = options.landscape;
}

void Report::paintHeader(QPainter &painter, int page, const QString &subtitle) const {
    paintPageHeader(painter, m_format, title(), subtitle, page, m_pageCount, m_made);
}

std::unique_ptr<Report> makeReport(const ReportOptions &options) {
    switch (options.kind) {
    case ReportKind::Collection:
        return std::make_unique<CollectionReport>(options);
    case ReportKind::Album:
        return std::make_unique<AlbumReport>(options);
    case ReportKind::Ranking:
        return std::make_unique<RankingReport>(options);
    case ReportKind::History:
        return std::make_unique<HistoryReport>(options);
    case ReportKind::Statistics:
        return std::make_unique<StatisticsReport>(options);
    }
    return nullptr;
}

PagedRows::PagedRows(QString sql, QStringList parameters)
    : m_sql(std::move(sql))
    , m_parameters(std::move(parameters)) {}

void PagedRows::seek(Snapshot &db, qint64 first) {
    // After 40 rows from row 0, m_nextRow is 40 and seek(db, 40) keeps the query; going back to
    // row 0 starts a new one.
    if (m_query && m_snapshot == db.id() && m_nextRow == first)
        return;
    // In SQLite OFFSET needs a LIMIT, and -1 means no limit. The offset is the last parameter, so
    // it is bound after the statement's own.
    m_query.emplace(db.query(m_sql + u" LIMIT -1 OFFSET ?"_s));
    int position = 1;
    for (const QString &parameter : m_parameters)
        m_query->bind(position++, parameter);
    m_query->bind(position, first);
    m_snapshot = db.id();
    m_nextRow = first;
}

bool PagedRows::next() {
    if (!m_query || !m_query->next())
        return false;
    ++m_nextRow;
    return true;
}

QString csvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // Quotes inside are doubled: a"b becomes "a""b". The copy is needed because replace() changes
    // its string in place.
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

void writeCsvLine(QTextStream &out, const QStringList &fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << csvField(field);
    out << quoted.join(u',') << "\r\n";
}

} // namespace kumorin
