/*
 * Counts the pages of each album from its numbers of rows, and reads the rows themselves only when
 * a page is painted. layout() must run first: it fills m_albums with the first page of each album,
 * and paintPage() searches that list to turn a page number into an album and a page within it.
 * load() keeps the last album in m_loaded, so painting its further pages needs no new queries.
 * Both the counting and the loading paginate through pagesOf(), and the two agree only while they
 * arrive at the same row counts.
 */
#include "albumreport.h"

#include "collectionreport.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// The album's fields take this much of its first page, in rows.
constexpr int FieldRows = 13;
// The field block uses 26 points, six rows, 6 more points and these three rows: nine rows and 32
// points. The 13 rows above hold that as long as a row is at least 8 points high; raising this
// number may mean raising FieldRows too.
constexpr int NoteLines = 3;

// Ordered by ID, not by 曲順, which is merely printed: tracks with equal or missing numbers keep a
// fixed order.
const char *const TrackSql =
    "SELECT 曲順, 収録曲, コメント FROM 収録曲 WHERE アルバムID = ? ORDER BY ID";
// The ID settles the order of several listenings on one date.
const char *const ListeningSql =
    "SELECT 日付, メモ FROM 視聴日 WHERE アルバムID = ? ORDER BY 日付, ID";
// The year is the first four characters, so 2024-03-01 counts for 2024. layout() counts distinct
// values of the same expression to predict these rows; change both together.
const char *const YearSql = "SELECT substr(日付, 1, 4), COUNT(*) FROM 視聴日 WHERE アルバムID = ? "
                            "GROUP BY substr(日付, 1, 4) ORDER BY 1";

// The index is the section number, shared with sectionTable(), the counts in layout() and the rows
// in load(). A reordering has to be made in all four.
const QString SectionTitles[] = {u"収録曲"_s, u"視聴日"_s, u"年別の視聴回数"_s};

// The numbers are weights, not points. The empty third column of the year table only takes up
// width: 3 + 3 + 8 is 14, as is 3 + 11, so years and dates get equally wide columns.
PageTable sectionTable(int section, const QRectF &body) {
    switch (section) {
    case 0:
        return PageTable({{u"曲順"_s, 1, Qt::AlignRight}, {u"収録曲"_s, 8}, {u"コメント"_s, 8}},
                         body.left(), body.width());
    case 1:
        return PageTable({{u"日付"_s, 3}, {u"メモ"_s, 11}}, body.left(), body.width());
    default:
        return PageTable({{u"年"_s, 3}, {u"視聴回数"_s, 3, Qt::AlignRight}, {QString(), 8}},
                         body.left(), body.width());
    }
}
} // namespace

AlbumReport::AlbumReport(const ReportOptions &options)
    : Report(options) {}

// The first page of an album gives up FieldRows rows to its fields; the following ones have the
// full height.
std::vector<SectionPage> AlbumReport::pagesOf(const std::vector<Section> &sections) const {
    const QRectF body = m_format.body();
    // Truncated, so a partial row at the bottom is not used: a body 43.75 rows high has 43, of
    // which the first page keeps 30.
    const int pageRows = int(body.height() / PageTable::RowHeight);
    return layOutSections(sections, pageRows - FieldRows, pageRows);
}

void AlbumReport::layout(Snapshot &db) {
    m_albums.clear();
    // Forgets the cached album, so that a new layout reads even the same ID again from the
    // snapshot it is given.
    m_loaded = Loaded();
    // A single album is loaded at once and its real rows give the page count. An ID that does not
    // exist still gets an entry; paintPage() then prints the remark for it.
    if (m_options.album > 0) {
        m_albums.push_back({m_options.album, 0});
        load(db, m_options.album);
        m_pageCount = int(m_loaded.pages.size());
        return;
    }
    // Every album of the selection: its pages counted from its rows' counts.
    const AlbumSelection &selection = m_options.selection;
    Query counts = db.query(
        u"SELECT アルバムID, "
        u"(SELECT COUNT(*) FROM 収録曲 WHERE 収録曲.アルバムID = 音楽コレクション.アルバムID), "
        u"(SELECT COUNT(*) FROM 視聴日 WHERE 視聴日.アルバムID = 音楽コレクション.アルバムID), "
        u"(SELECT COUNT(DISTINCT substr(日付, 1, 4)) FROM 視聴日 "
        u"WHERE 視聴日.アルバムID = 音楽コレクション.アルバムID) FROM 音楽コレクション"_s +
        selectionWhere(selection) + selectionOrder(selection));
    // The placeholder exists only when there is a filter, so binding without one would have no
    // target.
    if (selection.filter != AlbumSelection::Filter::All)
        counts.bind(1, selection.value);
    int page = 0;
    // The running total is the next album's first page: albums of 1, 3 and 2 pages start at 0, 1
    // and 4, and the total ends at 6.
    while (counts.next()) {
        m_albums.push_back({counts.number(0), page});
        // load() adds a 総合 row below the years, so three years make four rows, while an album
        // never listened to has none.
        const qint64 years = counts.number(3);
        page +=
            int(pagesOf({{counts.number(1)}, {counts.number(2)}, {years ? years + 1 : 0}}).size());
    }
    // An empty selection still gets one page, for the header and the remark.
    m_pageCount = qMax(1, page);
}

void AlbumReport::load(Snapshot &db, qint64 album) {
    if (m_loaded.id == album)
        return;
    // Cleared before the queries, so a missing album cannot show the fields of the one before it.
    // Its ID is stored all the same, which saves repeating the lookup.
    m_loaded = Loaded();
    m_loaded.id = album;
    // The values are used by position, so the table's columns must stand in the order of
    // albumColumns(): 1 is the title and 11 the remarks.
    Query fields = db.query(u"SELECT * FROM 音楽コレクション WHERE アルバムID = ?"_s);
    fields.bind(1, album);
    if (fields.next()) {
        for (int i = 0; i < albumColumns().size(); ++i)
            m_loaded.fields << fields.text(i);
    }
    m_loaded.sections.resize(3);
    for (int s = 0; s < 3; ++s) {
        Query rows = db.query(s == 0 ? TrackSql : s == 1 ? ListeningSql : YearSql);
        rows.bind(1, album);
        qint64 total = 0;
        while (rows.next()) {
            if (s == 0)
                m_loaded.sections[0].push_back({rows.text(0), rows.text(1), rows.text(2)});
            else if (s == 1)
                m_loaded.sections[1].push_back({longDate(rows.text(0)), rows.text(1)});
            else {
                m_loaded.sections[2].push_back({rows.text(0), grouped(rows.number(1))});
                total += rows.number(1);
            }
        }
        // Added only when something was counted; a lone zero total would be a row that layout()
        // did not reckon with.
        if (s == 2 && total > 0)
            m_loaded.sections[2].push_back({u"総合"_s, grouped(total)});
    }
    std::vector<Section> sections;
    for (const auto &rows : m_loaded.sections)
        sections.push_back({qint64(rows.size())});
    m_loaded.pages = pagesOf(sections);
}

QString AlbumReport::subtitle() const {
    if (m_options.album > 0)
        return u"アルバムID "_s + QString::number(m_options.album);
    return selectionSubtitle(m_options.selection) + u"　全 "_s + grouped(qint64(m_albums.size())) +
           u" 枚"_s;
}

void AlbumReport::paintPage(Snapshot &db, QPainter &painter, int page) {
    paintHeader(painter, page, subtitle());
    const QRectF body = m_format.body();
    if (m_albums.empty()) {
        paintNoRows(painter, body, body.top(), u"該当するアルバムはありません。"_s);
        return;
    }
    // Finds the last album that starts at or before the page. With first pages 0, 1 and 4, page 3
    // stops at the third entry and steps back to the second, whose page index is 3 - 1 = 2. The
    // first album starts at 0, so there is an entry to step back to.
    const auto album = std::upper_bound(m_albums.begin(), m_albums.end(), page,
                                        [](int p, const Album &a) { return p < a.firstPage; }) -
                       1;
    load(db, album->id);
    if (m_loaded.fields.isEmpty()) {
        paintNoRows(painter, body, body.top(),
                    u"アルバムID "_s + QString::number(album->id) + u" のアルバムはありません。"_s);
        return;
    }
    const size_t index = size_t(page - album->firstPage);
    if (index >= m_loaded.pages.size())
        return; // the album changed since the layout
    qreal top = body.top();
    if (index == 0) {
        paintFields(painter);
        // The same height that pagesOf() withheld from the first page; a different one would push
        // the last rows off the body.
        top += FieldRows * PageTable::RowHeight;
    }
    paintSections(painter, m_loaded.pages[index], top);
}

// Needs loaded fields, since it indexes them without a check; paintPage() has returned before this
// when they are empty.
void AlbumReport::paintFields(QPainter &painter) const {
    const QRectF body = m_format.body();
    const QStringList &f = m_loaded.fields;
    const QStringList &names = albumColumns();
    painter.save();
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.setFont(pageFont(14, true));
    const QFontMetricsF titleMetrics(painter.font());
    painter.drawText(QRectF(body.left(), body.top(), body.width(), 22),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(f[1], Qt::ElideRight, body.width()));
    // Eleven fields in two columns of label and value, then the remarks.
    const int order[] = {0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 1};
    const qreal half = body.width() / 2;
    const qreal labelWidth = 70;
    for (int i = 0; i < 11; ++i) {
        // Even indexes go left and odd ones right, two to a row: field 3 is on the right of the
        // second row.
        const qreal x = body.left() + (i % 2) * half;
        const qreal y = body.top() + 26 + (i / 2) * PageTable::RowHeight;
        painter.setFont(pageFont(8, true));
        painter.drawText(QRectF(x, y, labelWidth, PageTable::RowHeight), Qt::AlignVCenter,
                         names[order[i]]);
        painter.setFont(pageFont(9));
        const QFontMetricsF metrics(painter.font());
        // The last field is the title, alone in the sixth row, so it may use the full width.
        const qreal width = (i == 10 ? body.width() : half) - labelWidth - 6;
        paintFitted(painter, QRectF(x + labelWidth, y, width, PageTable::RowHeight),
                    Qt::AlignVCenter, f[order[i]], metrics);
    }
    // Eleven fields fill six rows, and the remarks start 4 points below them.
    const qreal noteTop = body.top() + 26 + 6 * PageTable::RowHeight + 4;
    painter.setFont(pageFont(8, true));
    painter.drawText(QRectF(body.left(), noteTop, labelWidth, PageTable::RowHeight),
                     Qt::AlignVCenter, names[11]);
    painter.setFont(pageFont(9));
    const QRectF note(body.left() + labelWidth, noteTop + 2, body.width() - labelWidth,
                      NoteLines * PageTable::RowHeight);
    // Long remarks are cut off here instead of running into the sections below. The restore at the
    // end lifts the clip again.
    painter.setClipRect(note);
    painter.drawText(note, Qt::AlignTop | Qt::TextWordWrap, f[11]);
    painter.restore();
}

void AlbumReport::paintSections(QPainter &painter, const SectionPage &pieces, qreal top) const {
    const QRectF body = m_format.body();
    for (const SectionPiece &piece : pieces) {
        QString title = SectionTitles[piece.section];
        // Later pages have no field block, so the title tells which album the rows belong to.
        if (piece.continued)
            title += u"（続き）　"_s + m_loaded.fields[1];
        top = paintSectionTitle(painter, body, top, title);
        const PageTable table = sectionTable(piece.section, body);
        top = table.paintHeading(painter, top);
        const auto &rows = m_loaded.sections[size_t(piece.section)];
        if (piece.rowCount == 0) {
            table.paintRow(painter, top, {u"ありません"_s}, false);
            top += PageTable::RowHeight;
        }
        // Rows are numbered from the start of the section, not of the page, so the alternating
        // pattern carries on across a page break.
        for (qint64 r = piece.firstRow; r < piece.firstRow + piece.rowCount; ++r) {
            table.paintRow(painter, top, rows[size_t(r)], r % 2 == 1);
            top += PageTable::RowHeight;
        }
    }
}

} // namespace kumorin
