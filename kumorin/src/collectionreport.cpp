/*
 * Prints the selected albums as one table spread over pages, and writes the same table as CSV.
 * selectSql() makes the query for both from the ticked columns and the selection, so paper and
 * file have the same columns and order. layout() has to run before paintPage(): it sets the rows
 * per page, from which a page's first row is computed. writeCsv() does not need the layout and
 * reads through a query of its own.
 */
#include "collectionreport.h"

#include <QPainter>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// Shares of the width by column, so that titles get the room they need.
qreal columnWeight(int column) {
    // One weight for each index from 0 to 11, in the order of albumColumns(). Only the proportion
    // counts: columns 0, 1 and 3 weigh 7, 22 and 14, so the title gets 22 of 43 parts, about half.
    static const qreal weights[] = {7, 22, 12, 14, 8, 9, 8, 7, 6, 8, 6, 14};
    return weights[column];
}

bool isNumberColumn(int column) {
    return column == 0 || column == 8 || column == 10;
}
} // namespace

QString selectionSubtitle(const AlbumSelection &selection) {
    QString text = selection.filter == AlbumSelection::Filter::All
                       ? u"すべてのアルバム"_s
                       : filterTitle(selection.filter) + u"：「"_s + selection.value + u"」"_s;
    return text + u"　並び順："_s + sortTitle(selection.sort);
}

// Holds a value exactly when there is a filter, to match the single placeholder of the query.
QStringList selectionParameters(const AlbumSelection &selection) {
    if (selection.filter == AlbumSelection::Filter::All)
        return {};
    return {selection.value};
}

CollectionReport::CollectionReport(const ReportOptions &options)
    : Report(options)
    , m_rows({}, {}) {
    // Without a column the query would have nothing between SELECT and FROM. This must come before
    // selectSql() is called, which is why m_rows starts empty and is set in the body.
    if (m_options.columns.isEmpty())
        m_options.columns = {0, 1, 3};
    m_rows = PagedRows(selectSql(), selectionParameters(m_options.selection));
}

// Column names are looked up by index, and the filter's value stays out of the text: it is bound
// as a parameter.
QString CollectionReport::selectSql() const {
    QStringList names;
    for (int column : m_options.columns)
        names << albumColumns().value(column);
    return u"SELECT "_s + names.join(u", "_s) + u" FROM 音楽コレクション"_s +
           selectionWhere(m_options.selection) + selectionOrder(m_options.selection);
}

QString CollectionReport::subtitle() const {
    return selectionSubtitle(m_options.selection) + u"　全 "_s + grouped(m_albums) + u" 枚"_s;
}

PageTable CollectionReport::table() const {
    std::vector<PageTable::Column> columns;
    for (int column : m_options.columns)
        columns.push_back({albumColumns().value(column), columnWeight(column),
                           isNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft});
    const QRectF body = m_format.body();
    return PageTable(std::move(columns), body.left(), body.width());
}

void CollectionReport::layout(Snapshot &db) {
    Query count =
        db.query(u"SELECT COUNT(*) FROM 音楽コレクション"_s + selectionWhere(m_options.selection));
    if (m_options.selection.filter != AlbumSelection::Filter::All)
        count.bind(1, m_options.selection.value);
    m_albums = count.scalar();
    const QRectF body = m_format.body();
    // At least 1, since the next step divides by it.
    m_rowsPerPage = qMax(1, PageTable::rowsThatFit(body.top(), body.bottom()));
    // Rounds up: with 50 rows per page, 100 albums need 2 pages and 101 need 3. No albums still
    // make one page, for the remark.
    m_pageCount = int(qMax<qint64>(1, (m_albums + m_rowsPerPage - 1) / m_rowsPerPage));
}

void CollectionReport::paintPage(Snapshot &db, QPainter &painter, int page) {
    paintHeader(painter, page, subtitle());
    const PageTable rows = table();
    qreal top = rows.paintHeading(painter, m_format.body().top());
    // The offset follows from the page number alone, so a page does not depend on the one before
    // it: page 2 at 50 rows starts at row 100.
    m_rows.seek(db, qint64(page) * m_rowsPerPage);
    int painted = 0;
    QStringList cells;
    // The count is tested first, so no row is fetched beyond a full page.
    while (painted < m_rowsPerPage && m_rows.next()) {
        cells.clear();
        for (int i = 0; i < m_options.columns.size(); ++i)
            cells << m_rows.row().text(i);
        // The pattern starts anew on each page, as the count does.
        rows.paintRow(painter, top, cells, painted % 2 == 1);
        top += PageTable::RowHeight;
        ++painted;
    }
    if (m_albums == 0)
        paintNoRows(painter, m_format.body(), top, u"該当するアルバムはありません。"_s);
}

void CollectionReport::writeCsv(Snapshot &db, QTextStream &out) {
    QStringList header;
    for (int column : m_options.columns)
        header << albumColumns().value(column);
    writeCsvLine(out, header);
    Query rows = db.query(selectSql());
    if (m_options.selection.filter != AlbumSelection::Filter::All)
        rows.bind(1, m_options.selection.value);
    QStringList fields;
    // Each row is written as it is read, so the list is not gathered in memory, however long it
    // is.
    while (rows.next()) {
        fields.clear();
        for (int i = 0; i < m_options.columns.size(); ++i)
            fields << rows.text(i);
        writeCsvLine(out, fields);
    }
}

} // namespace kumorin
