/*
 * Ranks the albums of one period by their highest total and gives the list as painted pages or as
 * CSV, both from the same SELECT. layout() counts the albums and derives rows per page and pages
 * from that, so it must run before paintPage(), which seeks m_rows to the first row of its page.
 * The place numbers are not in the SQL: both outputs count them from the row's position.
 */
#include "rankingreport.h"

#include <QPainter>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
PageTable rankingTable(const QRectF &body) {
    return PageTable({{u"順位"_s, 2, Qt::AlignRight},
                      {u"アルバムID"_s, 3, Qt::AlignRight},
                      {u"タイトル"_s, 14},
                      {u"アーティスト名"_s, 9},
                      {u"合計"_s, 2.5, Qt::AlignRight}},
                     body.left(), body.width());
}
} // namespace

RankingReport::RankingReport(const ReportOptions &options)
    : Report(options)
    , m_rows({}, {}) {
    // Other numbers fall back to 10, so the LIMIT in selectSql() is 10, 100 or 1000.
    if (m_options.top != 100 && m_options.top != 1000)
        m_options.top = 10;
    // Set here and not in the initializer list, because selectSql() reads the corrected
    // m_options.top.
    m_rows = PagedRows(selectSql(), {m_options.period});
}

QString RankingReport::selectSql() const {
    // The outer SELECT encloses the ranking's own LIMIT, so that PagedRows can append a second
    // LIMIT and OFFSET. "ORDER BY 2 DESC, 1" means total, then album number.
    return u"SELECT * FROM (SELECT 視聴合計.アルバムID, MAX(視聴合計.合計), "
           u"音楽コレクション.タイトル, 音楽コレクション.アーティスト名 FROM 視聴合計 "
           u"LEFT JOIN 音楽コレクション ON 視聴合計.アルバムID = 音楽コレクション.アルバムID "
           u"WHERE 視聴合計.日付ID = ? GROUP BY 視聴合計.アルバムID "
           u"ORDER BY 2 DESC, 1 LIMIT "_s +
           QString::number(m_options.top) + u")"_s;
}

void RankingReport::layout(Snapshot &db) {
    Query count = db.query(u"SELECT COUNT(DISTINCT アルバムID) FROM 視聴合計 WHERE 日付ID = ?"_s);
    count.bind(1, m_options.period);
    m_places = qMin<qint64>(count.scalar(), m_options.top);
    const QRectF body = m_format.body();
    m_rowsPerPage = qMax(1, PageTable::rowsThatFit(body.top(), body.bottom()));
    // Rounds up: 100 places at 40 rows make (100 + 39) / 40 = 3 pages. No places still make one
    // page, which carries the notice.
    m_pageCount = int(qMax<qint64>(1, (m_places + m_rowsPerPage - 1) / m_rowsPerPage));
}

void RankingReport::paintPage(Snapshot &db, QPainter &painter, int page) {
    paintHeader(painter, page,
                u"期間："_s + periodTitle(m_options.period) + u"　上位 "_s +
                    grouped(m_options.top) + u"（"_s + grouped(m_places) + u" 枚）"_s);
    const PageTable table = rankingTable(m_format.body());
    qreal top = table.paintHeading(painter, m_format.body().top());
    // With 40 rows per page, page 2 starts at row 80, printed as place 81.
    const qint64 first = qint64(page) * m_rowsPerPage;
    m_rows.seek(db, first);
    int painted = 0;
    while (painted < m_rowsPerPage && m_rows.next()) {
        const Query &row = m_rows.row();
        table.paintRow(painter, top,
                       {QString::number(first + painted + 1), row.text(0), row.text(2), row.text(3),
                        grouped(row.number(1))},
                       painted % 2 == 1);
        top += PageTable::RowHeight;
        ++painted;
    }
    if (m_places == 0)
        paintNoRows(painter, m_format.body(), top, u"この期間の視聴合計はありません。"_s);
}

void RankingReport::writeCsv(Snapshot &db, QTextStream &out) {
    writeCsvLine(out, {u"順位"_s, u"アルバムID"_s, u"タイトル"_s, u"アーティスト名"_s, u"合計"_s});
    Query rows = db.query(selectSql());
    rows.bind(1, m_options.period);
    for (qint64 place = 1; rows.next(); ++place)
        writeCsvLine(
            out, {QString::number(place), rows.text(0), rows.text(2), rows.text(3), rows.text(1)});
}

QStringList rankingPeriods(Snapshot &db) {
    QStringList periods = {u"総合"_s};
    Query keys = db.query("SELECT DISTINCT 日付ID FROM 視聴合計 WHERE 日付ID <> '総合' "
                          "ORDER BY 日付ID DESC");
    while (keys.next())
        periods << keys.text(0);
    return periods;
}

} // namespace kumorin
