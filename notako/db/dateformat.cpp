/*
 * Formats dates for display and reads typed ones back; a null stored value gives an empty string,
 * unreadable typing gives nullopt.
 */
#include "dateformat.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString db::longDateText(const QDate &date) {
    return u"%1年%2月%3日"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

QString db::longDateText(const QVariant &stored) {
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    // Only the first ten characters are read, so "1997-05-03 00:00:00" still shows as 1997年5月3日.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date.isValid() ? longDateText(date) : text;
}

std::optional<QDate> db::parseDate(const QString &text) {
    static const QRegularExpression pattern(
        u"^\\s*(\\d{4})\\s*[年/\\-.]\\s*(\\d{1,2})\\s*[月/\\-.]\\s*(\\d{1,2})\\s*日?\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // The pattern lets 1997/2/30 through; the calendar check turns it away.
    if (!date.isValid())
        return std::nullopt;
    return date;
}
