/*
 * Translates report kinds, sort orders and filters into titles, command-line names and SQL
 * clauses, and years into period keys and back. The command names are looked up by enum value and
 * the enum value by place in the table, so both must be kept in the same order. selectionWhere()
 * and selectionOrder() start their clauses with a space, ready to be appended to a SELECT in that
 * order.
 */
#include "reportoptions.h"

using namespace Qt::StringLiterals;

namespace kumorin {

const QStringList &albumColumns() {
    // Built at the first call and kept to the end of the program, so the returned reference stays
    // valid.
    static const QStringList columns = {u"アルバムID"_s,     u"タイトル"_s,     u"ｱｰﾃｨｽﾄﾒｲ"_s,
                                        u"アーティスト名"_s, u"ジャンル"_s,     u"レーベル"_s,
                                        u"リリース日"_s,     u"収録メディア"_s, u"収録曲数"_s,
                                        u"購入日"_s,         u"購入価格"_s,     u"備考"_s};
    return columns;
}

namespace {
// In the order of ReportKind: "ranking" is at place 2, the value of ReportKind::Ranking. A new
// kind needs its name at the same place.
const char *const KindNames[] = {"collection", "album", "ranking", "history", "statistics"};
// In the order of AlbumSelection::Sort, for the same reason.
const char *const SortNames[] = {"reading", "title", "artist", "number", "purchase"};

// The place of a command-line name in its table, or -1.
template <int N> int placeOf(const char *const (&names)[N], const QString &name) {
    // N is taken from the table itself, so a longer table needs no change here. The comparison is
    // exact, including case.
    for (int i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return i;
    return -1;
}
} // namespace

QString reportTitle(ReportKind kind) {
    switch (kind) {
    case ReportKind::Collection:
        return u"音楽コレクション一覧"_s;
    case ReportKind::Album:
        return u"アルバム詳細"_s;
    case ReportKind::Ranking:
        return u"視聴ランキング"_s;
    case ReportKind::History:
        return u"視聴履歴"_s;
    case ReportKind::Statistics:
        return u"統計"_s;
    }
    return {};
}

QString reportCommandName(ReportKind kind) {
    return QString::fromLatin1(KindNames[int(kind)]);
}

bool reportKindFromCommandName(const QString &name, ReportKind *kind) {
    const int place = placeOf(KindNames, name);
    // An unknown name leaves *kind as it was, so a default set by the caller survives.
    if (place >= 0)
        *kind = ReportKind(place);
    return place >= 0;
}

QString sortTitle(AlbumSelection::Sort sort) {
    switch (sort) {
    case AlbumSelection::Sort::Reading:
        return u"読み（ｱｰﾃｨｽﾄﾒｲ）"_s;
    case AlbumSelection::Sort::Title:
        return u"タイトル"_s;
    case AlbumSelection::Sort::Artist:
        return u"アーティスト名"_s;
    case AlbumSelection::Sort::Number:
        return u"アルバムID"_s;
    case AlbumSelection::Sort::Purchase:
        return u"購入日"_s;
    }
    return {};
}

QString sortCommandName(AlbumSelection::Sort sort) {
    return QString::fromLatin1(SortNames[int(sort)]);
}

bool sortFromCommandName(const QString &name, AlbumSelection::Sort *sort) {
    const int place = placeOf(SortNames, name);
    if (place >= 0)
        *sort = AlbumSelection::Sort(place);
    return place >= 0;
}

QString filterTitle(AlbumSelection::Filter filter) {
    switch (filter) {
    case AlbumSelection::Filter::All:
        return u"すべて"_s;
    case AlbumSelection::Filter::Genre:
        return u"ジャンル"_s;
    case AlbumSelection::Filter::Artist:
        return u"アーティスト名"_s;
    case AlbumSelection::Filter::Medium:
        return u"収録メディア"_s;
    case AlbumSelection::Filter::PurchaseYear:
        return u"購入年"_s;
    }
    return {};
}

QString periodKeyOfYear(int year) {
    // Cutting the text keeps leading zeros: 2005 gives "005", where 2005 % 1000 would give 5. The
    // year must have four digits.
    return QString::number(year).mid(1);
}

int yearOfPeriodKey(const QString &key, int thisYear) {
    bool number = false;
    const int digits = key.toInt(&number);
    // toInt() alone would also take "24" or "-12"; the length rules out the first and the sign the
    // second. "総合" is no number at all.
    if (!number || key.size() != 3 || digits < 0)
        return 0;
    // With thisYear 2025, "024" gives 2000 + 24 = 2024. "997" first gives 2997, which lies ahead,
    // and so becomes 1997.
    int year = thisYear / 1000 * 1000 + digits;
    if (year > thisYear)
        year -= 1000;
    return year;
}

QString periodTitle(const QString &key) {
    // The year is reckoned from today, so the title of a key can change with the calendar.
    const int year = yearOfPeriodKey(key, QDate::currentDate().year());
    return year > 0 ? u"%1年（%2）"_s.arg(year).arg(key) : key;
}

QString selectionWhere(const AlbumSelection &selection) {
    switch (selection.filter) {
    case AlbumSelection::Filter::All:
        // Without a filter there is no "?", so selection.value must not be bound; the other
        // filters need exactly one value.
        return {};
    case AlbumSelection::Filter::Genre:
        return u" WHERE ジャンル = ?"_s;
    case AlbumSelection::Filter::Artist:
        return u" WHERE アーティスト名 = ?"_s;
    case AlbumSelection::Filter::Medium:
        return u" WHERE 収録メディア = ?"_s;
    case AlbumSelection::Filter::PurchaseYear:
        // 購入日 is kept as typed ("1998/03/01", "1998年3月1日", "1998"): the year leads.
        return u" WHERE substr(購入日, 1, 4) = ?"_s;
    }
    return {};
}

QString selectionOrder(const AlbumSelection &selection) {
    // Equal keys in album order, so that the order never depends on the plan.
    switch (selection.sort) {
    case AlbumSelection::Sort::Reading:
        return u" ORDER BY ｱｰﾃｨｽﾄﾒｲ, アルバムID"_s;
    case AlbumSelection::Sort::Title:
        return u" ORDER BY タイトル, アルバムID"_s;
    case AlbumSelection::Sort::Artist:
        return u" ORDER BY アーティスト名, アルバムID"_s;
    case AlbumSelection::Sort::Number:
        return u" ORDER BY アルバムID"_s;
    case AlbumSelection::Sort::Purchase:
        return u" ORDER BY 購入日, アルバムID"_s;
    }
    return {};
}

} // namespace kumorin
