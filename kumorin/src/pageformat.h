#pragma once

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

namespace kumorin {

// A page in points (1/72 inch), A4, its origin at the paper's top-left
// corner. Every report paints in these units, on screen and on paper alike.
struct PageFormat {
    bool landscape = false;
    QSizeF size() const;
    QRectF body() const; // inside the margins, below the page header
    static constexpr qreal Margin = 36;
    static constexpr qreal HeaderHeight = 46;
};

// Fonts in whole points of the page. Hinting is off so that text measures alike on
// screen, in the PDF and on paper.
QFont pageFont(int size, bool bold = false);

// The page header: the report's name, a line about what it shows, the date it
// was made and "n / m".
void paintPageHeader(QPainter &painter, const PageFormat &format, const QString &title,
                     const QString &subtitle, int page, int pageCount, const QDate &made);

// A table of one-line rows of one fixed height, so that pages can be counted
// from the number of rows. Text too long for its cell is squeezed, and ends
// in "…" only when squeezing is not enough.
class PageTable {
public:
    struct Column {
        QString heading;
        qreal weight; // share of the width
        Qt::Alignment align = Qt::AlignLeft;
    };
    static constexpr qreal RowHeight = 14;

    PageTable(std::vector<Column> columns, qreal left, qreal width);
    // Heading row at top; returns the top of the first row.
    qreal paintHeading(QPainter &painter, qreal top) const;
    void paintRow(QPainter &painter, qreal top, const QStringList &cells, bool shaded) const;
    // Rows below a heading that fit between top and bottom.
    static int rowsThatFit(qreal top, qreal bottom);

private:
    void paintCells(QPainter &painter, qreal top, const QStringList &cells) const;
    std::vector<Column> m_columns;
    std::vector<qreal> m_lefts, m_widths;
};

// One line of text in cell, squeezed sideways when it is a little too long
// and cut with "…" only when squeezing is not enough.
void paintFitted(QPainter &painter, const QRectF &cell, int flags, const QString &text,
                 const QFontMetricsF &metrics);

// A section title inside a page ("収録曲"), of the height of two rows.
qreal paintSectionTitle(QPainter &painter, const QRectF &body, qreal top, const QString &text);

// A centred remark where a table has no rows ("該当するデータはありません。").
void paintNoRows(QPainter &painter, const QRectF &body, qreal top, const QString &text);

// Numbers as the reports show them: 1,234.
QString grouped(qint64 number);
// ISO "YYYY-MM-DD" as a Japanese long date; other text unchanged.
QString longDate(const QString &isoDate);

} // namespace kumorin
