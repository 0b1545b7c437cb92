// The period key: the year's digits after the first, from the Japanese long date.
#include "notako/core/periodkey.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks Listening::PeriodKey for dates and for long date texts: the key is what stands before 年
// less its first character, so 1997 gives 997. In the tables a null QString means that no key is
// expected, which differs from an empty key. The last test repeats one date under other default
// locales.
class PeriodKeyTest : public QObject {
    Q_OBJECT
private slots:
    void ofDates_data();
    void ofDates();
    void ofLongDateTexts_data();
    void ofLongDateTexts();
    void sameUnderAnyLocale_data();
    void sameUnderAnyLocale();
};

void PeriodKeyTest::ofDates_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("key"); // null: no key
    QTest::newRow("1997") << QDate(1997, 5, 3) << u"997"_s;
    QTest::newRow("2000") << QDate(2000, 1, 1) << u"000"_s;
    QTest::newRow("2026") << QDate(2026, 12, 20) << u"026"_s;
    QTest::newRow("2026, last day") << QDate(2026, 12, 31) << u"026"_s;
    // Just the first digit is dropped, with no padding or cutting to three: 999 gives 99 and 10000
    // gives 0000.
    QTest::newRow("three-digit year") << QDate(999, 6, 1) << u"99"_s;
    QTest::newRow("five-digit year") << QDate(10000, 1, 1) << u"0000"_s;
    QTest::newRow("invalid date") << QDate() << QString();
}

void PeriodKeyTest::ofDates() {
    QFETCH(QDate, date);
    QFETCH(QString, key);
    const std::optional<QString> computed = Listening::PeriodKey(date);
    QCOMPARE(computed.has_value(), !key.isNull());
    if (computed)
        QCOMPARE(*computed, key);
}

void PeriodKeyTest::ofLongDateTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key"); // null: no key
    QTest::newRow("long date") << u"1997年5月3日"_s << u"997"_s;
    QTest::newRow("with weekday") << u"2026年12月20日 日曜日"_s << u"026"_s;
    QTest::newRow("first 年 counts") << u"2026年年"_s << u"026"_s;
    // Dropping the only digit leaves an empty key, which is still a key; with nothing before 年, as
    // in the last row, there is none.
    QTest::newRow("one-digit year") << u"7年1月1日"_s << u""_s;
    QTest::newRow("no 年") << u"1997/05/03"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("年 first") << u"年1月"_s << QString();
}

void PeriodKeyTest::ofLongDateTexts() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    const std::optional<QString> computed = Listening::PeriodKey(text);
    QCOMPARE(computed.has_value(), !key.isNull());
    if (computed)
        QCOMPARE(*computed, key);
}

void PeriodKeyTest::sameUnderAnyLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    // Numbers written by this locale can have Arabic-Indic digits, which must not get into the
    // key.
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt);
}

void PeriodKeyTest::sameUnderAnyLocale() {
    QFETCH(QLocale, locale);
    const QLocale before;
    QLocale::setDefault(locale);
    const std::optional<QString> key = Listening::PeriodKey(QDate(1997, 5, 3));
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the changed default to later rows.
    QLocale::setDefault(before);
    QCOMPARE(key.value_or(QString()), u"997"_s);
}

QTEST_APPLESS_MAIN(PeriodKeyTest)
#include "tst_periodkey.moc"
