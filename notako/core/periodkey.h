#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The period key of a listening, stored in 視聴日.日付ID and 視聴合計.日付ID: the
// long date's text from its second character up to the character before the
// first 年. Always from the Japanese long date, whatever the machine's locale,
// since stored keys rely on it: 1997 gives "997", 2000 "000", 2026 "026".
namespace Listening {

// The key of a long-date text; none when it holds no 年 after its first character.
std::optional<QString> PeriodKey(const QString &longDate);
// The key of a date; none for an invalid date.
std::optional<QString> PeriodKey(const QDate &date);

// The key of the overall row of 視聴合計.
QString overallKey();

} // namespace Listening
