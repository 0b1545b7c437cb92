// The period key on any text and any day: no crash; a text without 年 after
// its first character has no key, and a key never holds 年; the key of a day
// of the years 1000 to 9999 is the year's last three digits, and the key of a
// day is always the key of its long date.
#include "fuzzinput.h"

#include "notako/core/dateformat.h"
#include "notako/core/periodkey.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

void checkText(const QString &text) {
    const std::optional<QString> key = Listening::PeriodKey(text);
    const qsizetype year = text.indexOf(u'年');
    FUZZ_ASSERT(key.has_value() == (year >= 1));
    if (!key)
        return;
    FUZZ_ASSERT(!key->contains(u'年'));
    FUZZ_ASSERT(key->size() == year - 1);
    FUZZ_ASSERT(text.at(0) + *key + u'年' == text.left(year + 1));
}

void checkDay(const uint8_t *data, size_t size) {
    if (size < 5)
        return;
    qint32 bits;
    std::memcpy(&bits, data + 1, sizeof bits);
    // Any day QDate holds around the era, the years before 1 and after 9999 too.
    const QDate day = QDate::fromJulianDay(QDate(2000, 1, 1).toJulianDay() + bits / 64);
    if (!day.isValid()) {
        FUZZ_ASSERT(!Listening::PeriodKey(day));
        return;
    }
    const std::optional<QString> key = Listening::PeriodKey(day);
    FUZZ_ASSERT(key && key == Listening::PeriodKey(Db::longDateText(day)));
    if (day.year() >= 1000 && day.year() <= 9999)
        FUZZ_ASSERT(*key == QString::number(day.year()).right(3));
    FUZZ_ASSERT(*key != Listening::overallKey());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    checkText(fuzzText(data, size));
    checkDay(data, size);
    return 0;
}
