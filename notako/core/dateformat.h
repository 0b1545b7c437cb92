#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

// Dates are stored as ISO text ("1997-05-03") and shown in the Japanese long
// date ("1997年5月3日").
namespace Db {

QString longDateText(const QDate &date);
// A stored value shown as a long date; a value that is no date shows as it is.
QString longDateText(const QVariant &stored);

// What a user may type for a date, in half-width or full-width characters (as
// a Japanese input method types them):
//   the long date          1997年5月3日 (the closing 日 may be left out)
//   numbers                1997/5/3, 1997-05-03, 1997.5.3 (one separator throughout)
// either followed by a weekday: 土曜日, 土曜, (土), （土曜日）. A weekday that is not
// the date's day makes the text no date. A four-digit year from 1000 is
// required, so that every date accepted shows as a long date that reads back.
// Pure: no locale, no state; any text may be given.
std::optional<QDate> parseDate(const QString &text);

} // namespace Db
