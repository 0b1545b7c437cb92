/*
 * Both ways to a key end in the same cut of the long date's text.
 */
#include "periodkey.h"

#include "notako/core/dateformat.h"

using namespace Qt::StringLiterals;

std::optional<QString> Listening::PeriodKey(const QString &longDate) {
    const qsizetype year = longDate.indexOf(u'年');
    // With 年 at index 1 the key is empty, not absent.
    if (year < 1)
        return std::nullopt;
    return longDate.mid(1, year - 1);
}

std::optional<QString> Listening::PeriodKey(const QDate &date) {
    if (!date.isValid())
        return std::nullopt;
    return PeriodKey(Db::longDateText(date));
}

QString Listening::overallKey() {
    return u"総合"_s;
}
