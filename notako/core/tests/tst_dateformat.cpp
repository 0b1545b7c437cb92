// Reading what a user types into a date cell.
#include "notako/core/dateformat.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Gives texts and dates to Db::parseDate and Db::longDateText and compares what comes back. The
// data table pairs each text with the day it means, an invalid QDate standing for text that must
// be refused, and typedDates runs once for each row. A text that is accepted also goes through
// longDateText and parseDate again, so the two functions have to agree on the long form.
class DateFormatTest : public QObject {
    Q_OBJECT
private slots:
    void longDateIsYearMonthDay();
    void typedDates_data();
    void typedDates();
};

void DateFormatTest::longDateIsYearMonthDay() {
    QCOMPARE(Db::longDateText(QDate(1997, 5, 3)), u"1997年5月3日"_s);
    // ISO text in a QVariant is written like a QDate, while text that is no date comes back
    // unchanged.
    QCOMPARE(Db::longDateText(QVariant(u"2026-12-20"_s)), u"2026年12月20日"_s);
    QCOMPARE(Db::longDateText(QVariant(u"someday"_s)), u"someday"_s);
    QCOMPARE(Db::longDateText(QVariant()), QString());
}

void DateFormatTest::typedDates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: no date
    // The weekday rows rest on this day: (日) and 日曜日 match it, while 月曜日 and （土） name other days
    // and must be refused.
    const QDate day(2026, 12, 20);   // a Sunday
    QTest::newRow("long") << u"2026年12月20日"_s << day;
    QTest::newRow("long, small numbers") << u"1997年5月3日"_s << QDate(1997, 5, 3);
    QTest::newRow("long, leading zeros") << u"1997年05月03日"_s << QDate(1997, 5, 3);
    QTest::newRow("long without 日") << u"2026年12月20"_s << day;
    QTest::newRow("long with weekday") << u"2026年12月20日日曜日"_s << day;
    QTest::newRow("long, blank, weekday") << u"2026年12月20日 日曜日"_s << day;
    QTest::newRow("long, short weekday") << u"2026年12月20日 日曜"_s << day;
    QTest::newRow("long, bracketed weekday") << u"2026年12月20日(日)"_s << day;
    QTest::newRow("slashes") << u"2026/12/20"_s << day;
    QTest::newRow("slashes, short") << u"1997/5/3"_s << QDate(1997, 5, 3);
    QTest::newRow("hyphens") << u"2026-12-20"_s << day;
    QTest::newRow("dots") << u"2026.12.20"_s << day;
    QTest::newRow("slashes with weekday") << u"2026/12/20(日)"_s << day;
    QTest::newRow("blanks around") << u"  2026 / 12 / 20  "_s << day;
    QTest::newRow("full-width long") << u"２０２６年１２月２０日"_s << day;
    QTest::newRow("full-width long, weekday") << u"２０２６年１２月２０日（日曜日）"_s << day;
    QTest::newRow("full-width slashes") << u"２０２６／１２／２０"_s << day;
    // This row and the next two look nearly alike but separate the numbers with three different
    // characters: the full-width hyphen, the long vowel mark and the minus sign.
    QTest::newRow("full-width hyphens") << u"２０２６－１２－２０"_s << day;
    QTest::newRow("input-method long vowel dashes") << u"２０２６ー１２ー２０"_s << day;
    QTest::newRow("minus signs") << u"2026−12−20"_s << day;
    QTest::newRow("ideographic space") << u"2026年　12月　20日"_s << day;
    QTest::newRow("leap day") << u"2024/2/29"_s << QDate(2024, 2, 29);

    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("words") << u"五月三日"_s << QDate();
    QTest::newRow("kanji numerals") << u"二〇二六年十二月二十日"_s << QDate();
    QTest::newRow("no such day") << u"2026/2/30"_s << QDate();
    QTest::newRow("no leap day") << u"2025年2月29日"_s << QDate();
    QTest::newRow("month 13") << u"2026-13-01"_s << QDate();
    QTest::newRow("year 0") << u"0000/01/01"_s << QDate();
    // It would show as "999年12月31日", which reads as no date.
    QTest::newRow("year below 1000") << u"0999/12/31"_s << QDate();
    QTest::newRow("year below 1000, long") << u"０９９９年１月１日"_s << QDate();
    QTest::newRow("two-digit year") << u"26/12/20"_s << QDate();
    QTest::newRow("mixed separators") << u"2026/12-20"_s << QDate();
    QTest::newRow("year and month only") << u"2026年12月"_s << QDate();
    QTest::newRow("wrong weekday") << u"2026年12月20日 月曜日"_s << QDate();
    QTest::newRow("wrong bracketed weekday") << u"2026/12/20（土）"_s << QDate();
    // A lone 日 counts as a weekday only in brackets; 日曜 and 日曜日 need none.
    QTest::newRow("bare weekday without brackets") << u"2026/12/20 日"_s << QDate();
    QTest::newRow("time after it") << u"2026-12-20 10:00"_s << QDate();
    QTest::newRow("text after it") << u"2026年12月20日ごろ"_s << QDate();
    // These are the Arabic-Indic digits of 2026/12/20. Unicode classes them as digits too, so a
    // parser that took every such digit would fail here.
    QTest::newRow("other digits") << u"٢٠٢٦/١٢/٢٠"_s << QDate();
}

void DateFormatTest::typedDates() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const std::optional<QDate> parsed = Db::parseDate(text);
    // A refused text becomes the invalid QDate, and two invalid dates compare equal, so both
    // halves of the table share this comparison.
    QCOMPARE(parsed.value_or(QDate()), date);
    // What the cell then shows reads back as the same day.
    if (parsed)
        QCOMPARE(Db::parseDate(Db::longDateText(*parsed)), parsed);
}

QTEST_APPLESS_MAIN(DateFormatTest)
#include "tst_dateformat.moc"
