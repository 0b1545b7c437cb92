// The date-cell parser on any text: no crash, and what it accepts is a date
// the cell can show and take back. A day made from the same bytes, typed in
// each form the parser takes, comes back as that day.
#include "fuzzinput.h"

#include "notako/core/dateformat.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString fullWidth(QString text) {
    for (QChar &c : text) {
        if (c >= u'0' && c <= u'9')
            c = QChar(c.unicode() - u'0' + 0xFF10);
        else if (c == u'/')
            c = QChar(0xFF0F);
    }
    return text;
}

// What the cell shows of a date, and the other forms an owner may type.
QStringList typedForms(const QDate &date) {
    const QString weekday = u"月火水木金土日"_s.at(date.dayOfWeek() - 1);
    const QString longDate = Db::longDateText(date);
    return {longDate,
            longDate.chopped(1), // the closing 日 left out
            date.toString(Qt::ISODate),
            date.toString(u"yyyy/M/d"_s),
            date.toString(u"yyyy.MM.dd"_s),
            fullWidth(longDate),
            fullWidth(date.toString(u"yyyy/M/d"_s)),
            longDate + u"（"_s + weekday + u"）"_s,
            longDate + u" "_s + weekday + u"曜日"_s,
            u"\u3000 "_s + longDate + u" \u3000"_s};
}

void checkParsed(const QString &text) {
    const std::optional<QDate> parsed = Db::parseDate(text);
    if (!parsed)
        return;
    FUZZ_ASSERT(parsed->isValid());
    // The cell shows it as a long date, which must read back as the same day.
    for (const QString &form : typedForms(*parsed))
        FUZZ_ASSERT(Db::parseDate(form) == parsed);
    FUZZ_ASSERT(Db::parseDate(u' ' + text + u' ') == parsed);
}

void checkDay(const uint8_t *data, size_t size) {
    if (size < 5)
        return;
    quint32 bits;
    std::memcpy(&bits, data + 1, sizeof bits);
    // Any day of the years 1000 to 9999.
    const qint64 first = QDate(1000, 1, 1).toJulianDay();
    const qint64 last = QDate(9999, 12, 31).toJulianDay();
    const QDate day = QDate::fromJulianDay(first + bits % (last - first + 1));
    for (const QString &form : typedForms(day))
        FUZZ_ASSERT(Db::parseDate(form) == day);
    // A weekday that is not the day's makes the text no date.
    const QString wrong = u"月火水木金土日"_s.at(day.dayOfWeek() % 7);
    FUZZ_ASSERT(!Db::parseDate(Db::longDateText(day) + u"("_s + wrong + u")"_s));
    FUZZ_ASSERT(!Db::parseDate(Db::longDateText(day).mid(1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    checkParsed(fuzzText(data, size));
    checkDay(data, size);
    return 0;
}
