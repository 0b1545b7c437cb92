/*
 * Reads the figures for four fixed pages in layout() and paints them later from the members, so
 * that painting runs no query. readListenings() has to come before readYear(), because it settles
 * the year both of them report on. layout() adds to the year's lists and to the count of albums
 * first heard without emptying them, so it expects a freshly built report. Charts are filled as
 * pairs of categories and values, tables as short lists already sorted by the SQL.
 */
#include "statisticsreport.h"

#include <QHash>
#include <QMap>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
const QColor ListeningBlue(0x3a, 0x6e, 0xa5);
const QColor MonthGreen(0x4a, 0x9a, 0x6a);
const QColor BoughtOrange(0xd0, 0x80, 0x30);
constexpr int TopRows = 10;
// 年間まとめ lists at most this many of the albums first heard in the year,
// fewer when the page has no room for them.
constexpr int FirstHeardRows = 100;

// %1 stands for a column name, which SQL cannot take as a bound value; arg() fills both places.
// The inner join drops totals of albums no longer in the collection. Equal sums are ordered by
// name, and the limit matches TopRows, the rows a block has room for.
const QString ByListenings =
    u"SELECT 音楽コレクション.%1, SUM(視聴合計.合計) FROM 視聴合計 INNER JOIN 音楽コレクション "
    u"ON 視聴合計.アルバムID = 音楽コレクション.アルバムID WHERE 視聴合計.日付ID = '総合' "
    u"GROUP BY 音楽コレクション.%1 ORDER BY 2 DESC, 1 LIMIT 10"_s;
const QString ByAlbums =
    u"SELECT %1, COUNT(*) FROM 音楽コレクション GROUP BY %1 ORDER BY 2 DESC, 1 LIMIT 10"_s;
} // namespace

StatisticsReport::StatisticsReport(const ReportOptions &options)
    : Report(options) {}

// Expects the name in the first column and the count in the second. NULL is shown as （なし）, while
// an empty text stays a group of its own with an empty name.
std::vector<StatisticsReport::Ranked> StatisticsReport::ranked(Snapshot &db, const QString &sql) {
    std::vector<Ranked> rows;
    Query query = db.query(sql);
    while (query.next())
        rows.push_back({query.isNull(0) ? u"（なし）"_s : query.text(0), query.number(1)});
    return rows;
}

void StatisticsReport::layout(Snapshot &db) {
    m_pageCount = 4;
    readListenings(db);
    m_top[0] = ranked(db, ByListenings.arg(u"ジャンル"_s));
    m_top[1] = ranked(db, ByAlbums.arg(u"ジャンル"_s));
    m_top[2] = ranked(db, ByListenings.arg(u"アーティスト名"_s));
    m_top[3] = ranked(db, ByAlbums.arg(u"アーティスト名"_s));

    // The pattern admits purchase dates that begin with four digits, however they go on: 2003年4月1日
    // counts for 2003. NULL and other forms are left out of the chart.
    m_bought = {u"購入枚数（年別）"_s, {}, {}};
    Query bought = db.query("SELECT substr(購入日, 1, 4), COUNT(*) FROM 音楽コレクション "
                            "WHERE 購入日 GLOB '[0-9][0-9][0-9][0-9]*' GROUP BY 1 ORDER BY 1");
    while (bought.next()) {
        m_bought.categories << bought.text(0);
        m_bought.values << qreal(bought.number(1));
    }
    // Without a limit, the counts add up to the whole collection, albums without a medium
    // included.
    m_media = {u"収録メディア別の枚数"_s, {}, {}};
    for (const Ranked &medium :
         ranked(db, u"SELECT 収録メディア, COUNT(*) FROM 音楽コレクション GROUP BY 1 "
                    u"ORDER BY 2 DESC, 1"_s)) {
        m_media.categories << medium.name;
        m_media.values << qreal(medium.count);
    }
    // Needs m_year, which readListenings() has set above.
    readYear(db);
}

void StatisticsReport::readListenings(Snapshot &db) {
    // One pass over the log's dates, counted here month by month ("YYYY-MM"):
    // the dates come from the small index, where SQLite would sort a
    // million rows to group them.
    QHash<int, qint64> perMonth; // year * 100 + month
    Query dates = db.query("SELECT 日付 FROM 視聴日");
    while (dates.next()) {
        // The view points into SQLite's own memory, so the date is parsed before the next step.
        const QByteArrayView date = dates.utf8(0);
        bool year = false, month = false;
        // Characters 1 to 4 are the year, 6 and 7 the month: 2024-03-15 gives 2024 and 3, key
        // 202403. The length check keeps first() and sliced() within the text, and a date too
        // short or not numeric there is skipped.
        const int y = date.size() >= 7 ? date.first(4).toInt(&year) : 0;
        const int m = date.size() >= 7 ? date.sliced(5, 2).toInt(&month) : 0;
        if (year && month)
            ++perMonth[y * 100 + m];
    }
    // QMap keeps its keys sorted, and padding the year to four digits makes the order of the texts
    // the order of time.
    QMap<QString, qint64> years, months;
    for (auto m = perMonth.cbegin(); m != perMonth.cend(); ++m) {
        const QString year = u"%1"_s.arg(m.key() / 100, 4, 10, QChar(u'0'));
        years[year] += m.value();
        months[year + u"-%1"_s.arg(m.key() % 100, 2, 10, QChar(u'0'))] = m.value();
    }
    // The chosen year comes first, then the latest one with listenings, and for an empty log the
    // current year.
    m_year = m_options.year > 0 ? m_options.year
             : years.isEmpty()  ? QDate::currentDate().year()
                                : years.lastKey().toInt();
    m_perYear = {u"視聴回数（年別）"_s, {}, {}};
    for (auto year = years.cbegin(); year != years.cend(); ++year) {
        m_perYear.categories << year.key();
        m_perYear.values << qreal(year.value());
    }
    m_perMonth = {u"視聴回数（%1年の月別）"_s.arg(m_year), {}, {}};
    bool any = false;
    // Walks the twelve months rather than the map, so that a month without listenings keeps its
    // place with 0.
    for (int month = 1; month <= 12; ++month) {
        const qint64 count = months.value(u"%1-%2"_s.arg(m_year).arg(month, 2, 10, QChar(u'0')));
        any = any || count > 0;
        m_perMonth.categories << u"%1月"_s.arg(month);
        m_perMonth.values << qreal(count);
    }
    // A year without listenings is handed on as no values at all instead of twelve zeros.
    if (!any)
        m_perMonth.values.clear();
}

void StatisticsReport::readYear(Snapshot &db) {
    // The dates are compared as text, which works because year, month and day have a fixed width.
    // Both ends are included.
    const QString first = u"%1-01-01"_s.arg(m_year, 4, 10, QChar(u'0'));
    const QString last = u"%1-12-31"_s.arg(m_year, 4, 10, QChar(u'0'));
    // Days, listenings and albums are three counts over the same rows: two albums heard on one day
    // make one day, two listenings and two albums.
    Query figures = db.query("SELECT COUNT(DISTINCT 日付), COUNT(*), COUNT(DISTINCT アルバムID) "
                             "FROM 視聴日 WHERE 日付 >= ? AND 日付 <= ?");
    figures.bind(1, first).bind(2, last);
    if (figures.next()) {
        m_days = figures.number(0);
        m_listenings = figures.number(1);
        m_heard = figures.number(2);
    }
    // The year's top ten as NOTAKO's ranking shows it for the year's period key.
    Query top =
        db.query("SELECT 視聴合計.アルバムID, MAX(視聴合計.合計), 音楽コレクション.タイトル, "
                 "音楽コレクション.アーティスト名 FROM 視聴合計 LEFT JOIN 音楽コレクション "
                 "ON 視聴合計.アルバムID = 音楽コレクション.アルバムID WHERE 視聴合計.日付ID = ? "
                 "GROUP BY 視聴合計.アルバムID ORDER BY 2 DESC, 1 LIMIT 10");
    // An album with several rows for the period is listed once with its largest total, so rows of
    // 1 and 4 give 4. The left join keeps a deleted album, whose title and artist are then empty.
    top.bind(1, periodKeyOfYear(m_year));
    while (top.next())
        m_yearTop.push_back({top.text(0), top.text(2), top.text(3), grouped(top.number(1))});
    // The inner query finds each album's first day in the whole log before the year is applied.
    // With the year inside it, an album first heard in 2023 and again in 2024 would pass as new in
    // 2024.
    Query heardFirst = db.query(
        "SELECT firsts.アルバムID, firsts.day, 音楽コレクション.タイトル, "
        "音楽コレクション.アーティスト名 FROM (SELECT アルバムID, MIN(日付) AS day FROM 視聴日 "
        "GROUP BY アルバムID) AS firsts LEFT JOIN 音楽コレクション "
        "ON firsts.アルバムID = 音楽コレクション.アルバムID "
        "WHERE firsts.day >= ? AND firsts.day <= ? ORDER BY firsts.day, firsts.アルバムID");
    heardFirst.bind(1, first).bind(2, last);
    while (heardFirst.next()) {
        // The count goes on past the limit, because paintYear() reports how many albums it leaves
        // out.
        if (++m_firstCount <= FirstHeardRows)
            m_first.push_back({heardFirst.text(0), heardFirst.text(2), heardFirst.text(3),
                               longDate(heardFirst.text(1))});
    }
}

// page runs from 0 to 3 and indexes the subtitles without a check.
void StatisticsReport::paintPage(Snapshot &, QPainter &painter, int page) {
    static const QString subtitles[] = {u"視聴回数"_s, u"ジャンルとアーティスト"_s,
                                        u"コレクション"_s, u"年間まとめ"_s};
    paintHeader(painter, page, subtitles[page]);
    switch (page) {
    case 0:
        paintListenings(painter);
        break;
    case 1:
        paintGenresAndArtists(painter);
        break;
    case 2:
        paintCollection(painter);
        break;
    default:
        paintYear(painter);
        break;
    }
}

void StatisticsReport::paintListenings(QPainter &painter) {
    const QRectF body = m_format.body();
    // Two charts of equal height share the body, with a gap of 12 between them.
    const qreal half = (body.height() - 12) / 2;
    paintBarChart(painter, QRectF(body.topLeft(), QSizeF(body.width(), half)), m_perYear,
                  ListeningBlue);
    paintBarChart(painter, QRectF(body.left(), body.top() + half + 12, body.width(), half),
                  m_perMonth, MonthGreen);
}

void StatisticsReport::paintGenresAndArtists(QPainter &painter) {
    const QRectF body = m_format.body();
    static const QString titles[] = {u"ジャンル（視聴回数）"_s, u"ジャンル（所有枚数）"_s,
                                     u"アーティスト（視聴回数）"_s, u"アーティスト（所有枚数）"_s};
    const qreal gap = 14;
    const qreal width = (body.width() - gap) / 2;
    // Title 2, heading 1, ten rows and 2 blank ones make 15 rows a block, so the lower pair starts
    // 15 rows down.
    const qreal blockRows = 2 + 1 + TopRows + 2;
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the line: genres above, artists below, listenings on
        // the left and albums on the right. m_top is filled in this order.
        const QRectF column(body.left() + (i % 2) * (width + gap),
                            body.top() + (i / 2) * blockRows * PageTable::RowHeight, width,
                            blockRows * PageTable::RowHeight);
        qreal top = paintSectionTitle(painter, column, column.top(), titles[i]);
        const PageTable table({{u"順位"_s, 1.3, Qt::AlignRight},
                               {i < 2 ? u"ジャンル"_s : u"アーティスト名"_s, 8},
                               {i % 2 == 0 ? u"視聴回数"_s : u"枚数"_s, 2.5, Qt::AlignRight}},
                              column.left(), column.width());
        top = table.paintHeading(painter, top);
        if (m_top[i].empty())
            paintNoRows(painter, column, top, u"データがありません。"_s);
        for (size_t r = 0; r < m_top[i].size(); ++r) {
            table.paintRow(painter, top,
                           {QString::number(r + 1), m_top[i][r].name, grouped(m_top[i][r].count)},
                           r % 2 == 1);
            top += PageTable::RowHeight;
        }
    }
}

void StatisticsReport::paintCollection(QPainter &painter) {
    const QRectF body = m_format.body();
    const qreal half = (body.height() - 12) / 2;
    paintBarChart(painter, QRectF(body.topLeft(), QSizeF(body.width(), half)), m_bought,
                  BoughtOrange);
    paintPieChart(painter, QRectF(body.left(), body.top() + half + 12, body.width(), half),
                  m_media);
}

void StatisticsReport::paintYear(QPainter &painter) {
    const QRectF body = m_format.body();
    qreal top = paintSectionTitle(painter, body, body.top(), u"%1年のまとめ"_s.arg(m_year));
    const PageTable figures({{u"視聴日数"_s, 1, Qt::AlignRight},
                             {u"視聴回数"_s, 1, Qt::AlignRight},
                             {u"聴いたアルバム"_s, 1, Qt::AlignRight},
                             {u"初めて聴いたアルバム"_s, 1, Qt::AlignRight}},
                            body.left(), body.width());
    top = figures.paintHeading(painter, top);
    figures.paintRow(painter, top,
                     {grouped(m_days) + u" 日"_s, grouped(m_listenings) + u" 回"_s,
                      grouped(m_heard) + u" 枚"_s, grouped(m_firstCount) + u" 枚"_s},
                     false);
    top += PageTable::RowHeight;

    // Moves top past what it paints, so the second table starts where the first ended, and the
    // room for it can be measured in between.
    const auto albumTable = [&](const QString &title, const QString &detail,
                                const std::vector<Album> &albums, const QString &none,
                                size_t room) {
        top = paintSectionTitle(painter, body, top, title);
        const PageTable table({{u"順位"_s, 1.5, Qt::AlignRight},
                               {u"アルバムID"_s, 2.5, Qt::AlignRight},
                               {u"タイトル"_s, 12},
                               {u"アーティスト名"_s, 8},
                               {detail, 4, Qt::AlignRight}},
                              body.left(), body.width());
        top = table.paintHeading(painter, top);
        if (albums.empty()) {
            paintNoRows(painter, body, top, none);
            top += 2 * PageTable::RowHeight;
        }
        for (size_t r = 0; r < albums.size() && r < room; ++r) {
            table.paintRow(painter, top,
                           {QString::number(r + 1), albums[r].id, albums[r].title, albums[r].artist,
                            albums[r].detail},
                           r % 2 == 1);
            top += PageTable::RowHeight;
        }
    };
    albumTable(u"%1年のベスト１０"_s.arg(m_year), u"合計"_s, m_yearTop,
               u"この年の視聴合計はありません。"_s, TopRows);
    // Below the title and heading, a line is kept for "ほか n 枚".
    const int room = int((body.bottom() - top) / PageTable::RowHeight) - 2 - 1 - 2;
    // Clamped at 0 before the conversion, since a negative int would become a huge size_t. With 40
    // rows left, 2 + 1 + 2 are set aside and up to 35 albums shown.
    const size_t shown = qMin(m_first.size(), size_t(qMax(0, room)));
    albumTable(u"%1年に初めて聴いたアルバム"_s.arg(m_year), u"初めて聴いた日"_s, m_first,
               u"この年に初めて聴いたアルバムはありません。"_s, shown);
    // Measured against the full count, not the kept list: of 130 albums with 35 shown, 95 are
    // reported, though m_first holds 100.
    if (m_firstCount > qint64(shown))
        paintNoRows(painter, body, top,
                    u"ほか "_s + grouped(m_firstCount - qint64(shown)) + u" 枚"_s);
}

} // namespace kumorin
