#include "dateformat.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString Db::longDateText(const QDate &date) {
    return u"%1年%2月%3日"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

QString Db::longDateText(const QVariant &stored) {
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date.isValid() ? longDateText(date) : text;
}

namespace {

// Full-width digits, slashes, brackets and spaces become half-width through
// compatibility normalisation; the dashes an input method may give for "-"
// (minus sign, long vowel mark, hyphens) are folded by hand.
QString halfWidth(const QString &text) {
    QString folded = text.normalized(QString::NormalizationForm_KC);
    for (QChar &c : folded) {
        switch (c.unicode()) {
        case 0x2010: // hyphen
        case 0x2011: // non-breaking hyphen
        case 0x2012: // figure dash
        case 0x2013: // en dash
        case 0x2014: // em dash
        case 0x2015: // horizontal bar
        case 0x2212: // minus sign
        case 0x30FC: // long vowel mark
            c = u'-';
            break;
        default:
            break;
        }
    }
    return folded;
}

// Monday first, as QDate::dayOfWeek counts.
const QString WeekdayNames = u"月火水木金土日"_s;

} // namespace

std::optional<QDate> Db::parseDate(const QString &text) {
    static const QRegularExpression pattern(
        // A year from 1000: an earlier one would show with fewer digits and
        // no longer read back.
        u"^\\s*([1-9][0-9]{3})\\s*"
        // 1997年5月3日, or 1997/5/3 with the same separator twice
        u"(?:年\\s*([0-9]{1,2})\\s*月\\s*([0-9]{1,2})\\s*日?"
        u"|([/.-])\\s*([0-9]{1,2})\\s*\\4\\s*([0-9]{1,2}))"
        // 土曜日, 土曜, (土), (土曜日)
        u"\\s*(?:\\(\\s*([月火水木金土日])(?:曜日?)?\\s*\\)|([月火水木金土日])曜日?)?\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(halfWidth(text));
    if (!match.hasMatch())
        return std::nullopt;
    const bool longForm = match.capturedLength(2) > 0;
    const QDate date(match.captured(1).toInt(), match.captured(longForm ? 2 : 5).toInt(),
                     match.captured(longForm ? 3 : 6).toInt());
    if (!date.isValid())
        return std::nullopt;
    const QString weekday = match.captured(7) + match.captured(8);
    if (!weekday.isEmpty() && WeekdayNames.indexOf(weekday) + 1 != date.dayOfWeek())
        return std::nullopt;
    return date;
}
