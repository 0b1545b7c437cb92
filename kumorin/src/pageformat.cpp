/*
 * Measures and draws the pieces that report pages are built from: the header, tables, section
 * titles and remarks. Everything is in points, and the caller has already scaled the painter to
 * them. Functions that change the pen, font or scale restore them afterwards, except paintCells,
 * whose callers do it. Vertical space is handed on by hand: headings and section titles return the
 * next free top, while after paintRow the caller moves down by RowHeight itself.
 */
#include "pageformat.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
const QColor Ink(0x20, 0x20, 0x20);
const QColor Rule(0x90, 0x90, 0x90);
const QColor Shade(0xf0, 0xf2, 0xf5);
const QColor HeadingFill(0xdd, 0xe3, 0xec);
constexpr qreal CellPadding = 3;
constexpr int TextSize = 8;
// Text up to 1 / 0.6, about 1.67 times the cell's width, still fits whole.
constexpr qreal MinSqueeze = 0.6;
} // namespace

QSizeF PageFormat::size() const {
    // 210 by 297 mm at 72 points an inch: 210 / 25.4 * 72 = 595.276.
    const QSizeF a4(595.276, 841.890);
    return landscape ? a4.transposed() : a4;
}

// In portrait the body starts at 36 + 46 = 82 and is 841.89 - 72 - 46 = 723.89 points high.
QRectF PageFormat::body() const {
    const QSizeF page = size();
    return QRectF(Margin, Margin + HeaderHeight, page.width() - 2 * Margin,
                  page.height() - 2 * Margin - HeaderHeight);
}

QFont pageFont(int size, bool bold) {
    QFont font(u"IPAPGothic"_s);
    // Guides the choice of a substitute where IPAPGothic is not installed.
    font.setStyleHint(QFont::SansSerif);
    // A pixel size is one unit of the painter, a point of the page, whatever
    // the device's resolution.
    font.setPixelSize(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

void paintPageHeader(QPainter &painter, const PageFormat &format, const QString &title,
                     const QString &subtitle, int page, int pageCount, const QDate &made) {
    const qreal left = PageFormat::Margin;
    const qreal width = format.size().width() - 2 * PageFormat::Margin;
    const qreal top = PageFormat::Margin;
    painter.save();
    painter.setPen(Ink);
    painter.setFont(pageFont(15, true));
    // The title keeps to the left 70% because the date and page number share its line, set to the
    // right.
    painter.drawText(QRectF(left, top, width * 0.7, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(pageFont(8));
    const QString stamp = QLocale(QLocale::Japanese).toString(made, u"yyyy年M月d日"_s) + u"　　"_s +
                          QString::number(page + 1) + u" / "_s + QString::number(pageCount);
    painter.drawText(QRectF(left, top, width, 22), Qt::AlignRight | Qt::AlignVCenter, stamp);
    // Taken after the font is set to 8, as the subtitle below is cut to the width measured here.
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QRectF(left, top + 22, width, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(subtitle, Qt::ElideRight, width));
    painter.setPen(QPen(Ink, 0.8));
    // Ends 7 points above the body, which starts HeaderHeight (46) below the margin.
    painter.drawLine(QPointF(left, top + 39), QPointF(left + width, top + 39));
    painter.restore();
}

// Weights count only relative to their sum: with 4.5 of 31.7 in all, a column gets 14.2% of the
// width, about 74 of 523 points. At least one column is needed, since painting takes the table's
// edges from the first and last.
PageTable::PageTable(std::vector<Column> columns, qreal left, qreal width)
    : m_columns(std::move(columns)) {
    qreal total = 0;
    for (const Column &column : m_columns)
        total += column.weight;
    qreal x = left;
    for (const Column &column : m_columns) {
        const qreal w = width * column.weight / total;
        m_lefts.push_back(x);
        m_widths.push_back(w);
        x += w;
    }
}

qreal PageTable::paintHeading(QPainter &painter, qreal top) const {
    painter.save();
    const qreal left = m_lefts.front();
    const qreal width = m_lefts.back() + m_widths.back() - left;
    painter.fillRect(QRectF(left, top, width, RowHeight), HeadingFill);
    painter.setFont(pageFont(TextSize, true));
    QStringList headings;
    for (const Column &column : m_columns)
        headings << column.heading;
    // Goes through the same cells as the rows, so each heading takes its column's alignment.
    paintCells(painter, top, headings);
    painter.restore();
    return top + RowHeight;
}

void PageTable::paintRow(QPainter &painter, qreal top, const QStringList &cells,
                         bool shaded) const {
    painter.save();
    const qreal left = m_lefts.front();
    const qreal width = m_lefts.back() + m_widths.back() - left;
    if (shaded)
        painter.fillRect(QRectF(left, top, width, RowHeight), Shade);
    painter.setFont(pageFont(TextSize));
    paintCells(painter, top, cells);
    painter.setPen(QPen(Rule, 0.3));
    painter.drawLine(QPointF(left, top + RowHeight), QPointF(left + width, top + RowHeight));
    painter.restore();
}

// Measures with the painter's current font, so callers set it first. Surplus cells are ignored,
// and missing ones leave their columns blank.
void PageTable::paintCells(QPainter &painter, qreal top, const QStringList &cells) const {
    painter.setPen(Ink);
    const QFontMetricsF metrics(painter.font());
    for (size_t i = 0; i < m_columns.size() && i < size_t(cells.size()); ++i) {
        const QRectF cell(m_lefts[i] + CellPadding, top, m_widths[i] - 2 * CellPadding, RowHeight);
        // One line: breaks in a memo or a comment become spaces.
        QString text = cells[int(i)];
        // The pair goes first, so that CR LF becomes one space and not two.
        text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
        paintFitted(painter, cell, int(m_columns[i].align) | Qt::AlignVCenter, text, metrics);
    }
}

void paintFitted(QPainter &painter, const QRectF &cell, int flags, const QString &text,
                 const QFontMetricsF &metrics) {
    // Squeezed sideways, down to MinSqueeze, so that a long title stays whole
    // (and whole in the PDF's text); only what is longer still ends in "…".
    const qreal width = metrics.horizontalAdvance(text);
    if (width <= cell.width()) {
        painter.drawText(cell, flags | Qt::TextSingleLine, text);
        return;
    }
    // In a cell 100 wide, text of 150 is scaled by 0.67 and stays whole. Text of 200 would need
    // 0.5, so it stops at 0.6 and is cut to 100 / 0.6 = 167 units before scaling.
    const qreal squeeze = qMax(MinSqueeze, cell.width() / width);
    painter.save();
    // Moves the origin to the cell's left edge before scaling, so that this edge stays in place.
    // Heights are not scaled, so cell.top is used as it is.
    painter.translate(cell.left(), 0);
    painter.scale(squeeze, 1);
    const QRectF wide(0, cell.top(), cell.width() / squeeze, cell.height());
    painter.drawText(wide, flags | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, wide.width()));
    painter.restore();
}

int PageTable::rowsThatFit(qreal top, qreal bottom) {
    // One row goes to the heading: a portrait body of 723.89 points holds 51 rows of 14, which
    // leaves 50. A space too small gives 0, not a negative count.
    return qMax(0, int((bottom - top) / RowHeight) - 1);
}

qreal paintSectionTitle(QPainter &painter, const QRectF &body, qreal top, const QString &text) {
    painter.save();
    painter.setPen(Ink);
    painter.setFont(pageFont(10, true));
    // Set at the bottom of its two rows, so the free space falls above the title and parts it from
    // the section before.
    painter.drawText(QRectF(body.left(), top, body.width(), 2 * PageTable::RowHeight),
                     Qt::AlignLeft | Qt::AlignBottom, text);
    painter.restore();
    return top + 2 * PageTable::RowHeight;
}

void paintNoRows(QPainter &painter, const QRectF &body, qreal top, const QString &text) {
    painter.save();
    painter.setPen(Ink);
    painter.setFont(pageFont(9));
    painter.drawText(QRectF(body.left(), top, body.width(), 2 * PageTable::RowHeight),
                     Qt::AlignCenter, text);
    painter.restore();
}

QString grouped(qint64 number) {
    return QLocale(QLocale::Japanese).toString(number);
}

QString longDate(const QString &isoDate) {
    // Month and day lose their leading zeros: "2024-03-05" becomes 2024年3月5日. Text that does not
    // parse is shown as stored, so an odd entry stays visible on the page.
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    return date.isValid() ? date.toString(u"yyyy年M月d日"_s) : isoDate;
}

} // namespace kumorin
