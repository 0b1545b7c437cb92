/*
 * Prints the listening log as a paged table and writes it as CSV, both from one SELECT over a span
 * of days. The constructor settles the two dates, layout counts the rows and derives the page
 * count, and paintPage then jumps to the first row of its page, so layout has to run before any
 * page is painted. The count, the pages and the CSV share one WHERE text and the same two
 * parameters, which keeps them on the same days.
 */
#include "historyreport.h"

#include <QPainter>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// 日付 is ISO text, so a range of days is a range of texts.
const QString Where = u" WHERE 視聴日.日付 >= ? AND 視聴日.日付 <= ?"_s;

// The LEFT JOIN keeps a listening whose album has no row in 音楽コレクション, as the count in layout does,
// since that reads 視聴日 alone. 視聴日.ID settles the order within a day; without it, rows could shift
// between pages that are read separately.
const QString SelectSql =
    u"SELECT 視聴日.日付, 視聴日.アルバムID, 音楽コレクション.タイトル, "
    u"音楽コレクション.アーティスト名, 視聴日.メモ FROM 視聴日 LEFT JOIN 音楽コレクション "
    u"ON 視聴日.アルバムID = 音楽コレクション.アルバムID"_s +
    Where + u" ORDER BY 視聴日.日付, 視聴日.ID"_s;

PageTable historyTable(const QRectF &body) {
    return PageTable({{u"日付"_s, 4.5},
                      {u"アルバムID"_s, 3.2, Qt::AlignRight},
                      {u"タイトル"_s, 10},
                      {u"アーティスト名"_s, 6},
                      {u"メモ"_s, 8}},
                     body.left(), body.width());
}
} // namespace

HistoryReport::HistoryReport(const ReportOptions &options)
    : Report(options)
    , m_rows({}, {}) {
    const QDate today = QDate::currentDate();
    // The end comes first because a missing start is taken from its year: an end of 2023-05-10
    // alone gives 2023-01-01 as the start.
    if (!m_options.to.isValid())
        m_options.to = today;
    if (!m_options.from.isValid())
        m_options.from = QDate(m_options.to.year(), 1, 1);
    m_rows = PagedRows(SelectSql, parameters());
}

QStringList HistoryReport::parameters() const {
    return {m_options.from.toString(Qt::ISODate), m_options.to.toString(Qt::ISODate)};
}

void HistoryReport::layout(Snapshot &db) {
    Query count = db.query(u"SELECT COUNT(*) FROM 視聴日"_s + Where);
    count.bind(1, parameters()[0]).bind(2, parameters()[1]);
    m_listenings = count.scalar();
    const QRectF body = m_format.body();
    m_rowsPerPage = qMax(1, PageTable::rowsThatFit(body.top(), body.bottom()));
    // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages. No rows still give one
    // page, which carries the remark.
    m_pageCount = int(qMax<qint64>(1, (m_listenings + m_rowsPerPage - 1) / m_rowsPerPage));
}

void HistoryReport::paintPage(Snapshot &db, QPainter &painter, int page) {
    const QString range = m_options.from.toString(u"yyyy年M月d日"_s) + u" 〜 "_s +
                          m_options.to.toString(u"yyyy年M月d日"_s);
    paintHeader(painter, page, range + u"　全 "_s + grouped(m_listenings) + u" 回"_s);
    const PageTable table = historyTable(m_format.body());
    qreal top = table.paintHeading(painter, m_format.body().top());
    m_rows.seek(db, qint64(page) * m_rowsPerPage);
    int painted = 0;
    // Empty at the start of each page, so the first row prints its date even when the day began on
    // the page before.
    QString day;
    int dayIndex = 0;
    while (painted < m_rowsPerPage && m_rows.next()) {
        const Query &row = m_rows.row();
        const QString date = row.text(0);
        const bool newDay = date != day;
        if (newDay && painted > 0)
            ++dayIndex;
        day = date;
        // Days shaded in turn, so that a day's listenings read as one group.
        table.paintRow(painter, top,
                       {newDay ? longDate(date) : QString(), row.text(1), row.text(2), row.text(3),
                        row.text(4)},
                       dayIndex % 2 == 1);
        top += PageTable::RowHeight;
        ++painted;
    }
    if (m_listenings == 0)
        paintNoRows(painter, m_format.body(), top, u"この期間の視聴日はありません。"_s);
}

void HistoryReport::writeCsv(Snapshot &db, QTextStream &out) {
    writeCsvLine(out, {u"日付"_s, u"アルバムID"_s, u"タイトル"_s, u"アーティスト名"_s, u"メモ"_s});
    // Reads from the first row without paging, so it needs nothing from layout. Each line carries
    // its date, also where the page leaves it blank.
    Query rows = db.query(SelectSql);
    rows.bind(1, parameters()[0]).bind(2, parameters()[1]);
    while (rows.next())
        writeCsvLine(out, {rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.text(4)});
}

} // namespace kumorin
