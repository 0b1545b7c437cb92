#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

// Dates are stored as ISO text ("1997-05-03") and shown in the Japanese long
// date ("1997年5月3日").
namespace db {

QString longDateText(const QDate &date);
// A stored value shown as a long date; a value that is no date shows as it is.
QString longDateText(const QVariant &stored);
// What a user may type for a date: the long date, 1997/5/3, 1997-05-03.
std::optional<QDate> parseDate(const QString &text);

} // namespace db
