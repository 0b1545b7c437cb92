/*
 * Decides whether a CSV row holds dates and period keys in the form NOTAKO stores. The constructor
 * looks up the columns to check from the table's name, and problem() then tests each record
 * against them, first the date, then the key, then whether the two agree. Nulls pass, and the
 * first failure is returned as a message for the user.
 */
#include "valuerules.h"

#include "csvreader.h"

#include "notako/core/periodkey.h"

#include <QDate>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {
// Gives -1 for a column the table lacks, which problem() takes as nothing to check.
int position(const Table &table, const QString &column) {
    return int(table.columnNames().indexOf(column));
}

QString text(const CsvRecord &record, int column) {
    const std::string &value = record.fields[column];
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

bool isPeriodKey(const QString &key) {
    // \z, unlike $, doesn't match before a final line break, so "016\n" is refused.
    static const QRegularExpression threeDigits(u"\\A[0-9]{3}\\z"_s);
    return threeDigits.match(key).hasMatch();
}

std::optional<QDate> storedDate(const QString &value) {
    static const QRegularExpression isoDay(u"\\A[0-9]{4}-[0-9]{2}-[0-9]{2}\\z"_s);
    if (!isoDay.match(value).hasMatch())
        return std::nullopt;
    // The pattern fixes the shape; this step refuses days that don't exist, such as 2023-02-30.
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid() || date.year() < 1000)
        return std::nullopt;
    return date;
}
} // namespace

// For any other table both positions stay -1, so every row passes.
ValueRules::ValueRules(const Table &table) {
    const QString key = u"日付ID"_s;
    if (table.name == u"視聴日"_s) {
        m_date = position(table, u"日付"_s);
        m_key = position(table, key);
    } else if (table.name == u"視聴合計"_s) {
        m_key = position(table, key);
        m_overallKeyAllowed = true;
    }
}

QString ValueRules::problem(const CsvRecord &record) const {
    std::optional<QDate> date;
    if (m_date >= 0 && !record.isNull[m_date]) {
        const QString value = text(record, m_date);
        date = storedDate(value);
        if (!date)
            return u"日付「%1」は NOTAKO が記録する日付（2008-09-05 の形）ではありません。"
                   u"表計算ソフトで保存すると日付の書き方が変わります。"_s.arg(value.left(40));
    }
    if (m_key < 0 || record.isNull[m_key])
        return {};
    const QString key = text(record, m_key);
    if (m_overallKeyAllowed && key == Listening::overallKey())
        return {};
    if (!isPeriodKey(key))
        return u"日付ID「%1」は三桁の期間（016 など）%2ではありません。表計算ソフトで保存すると"
               u"先頭の 0 が消えます。"_s.arg(
                   key.left(40), m_overallKeyAllowed ? u"でも「総合」でも"_s : QString());
    if (date) {
        // A day without a known period accepts any three digits. Otherwise 2008-09-05 goes with
        // "008", and "016" is refused.
        const std::optional<QString> expected = Listening::PeriodKey(*date);
        if (expected && key != *expected)
            return u"日付ID「%1」は日付 %2 の期間「%3」と合いません。"_s.arg(
                key, date->toString(Qt::ISODate), *expected);
    }
    return {};
}

} // namespace CsvTool
