/*
 * Builds the table of awkward texts with their near misses and hands it to data-driven tests, one
 * row per text.
 */
#include "hostiletexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

QList<HostileText> hostileTexts() {
    // Five characters times 2000 make 10,000, and the near miss is 9,999 long.
    const QString longText = u"長い題名、"_s.repeated(2000);
    const QString sql = u"O'Brien \"x\"; DROP TABLE 収録曲; -- %_ [a] \\ ?1 :a"_s;
    const QString widths = u"ＡＢＣ１２３ｱｰﾃｨｽﾄ ABC123 アーティスト"_s;
    // Composing joins each letter with its mark, so the near miss looks the same but has 8 code
    // units, not 11.
    const QString combining = u"Cafe\u0301 か\u3099 A\u030A"_s;
    return {
        {"10,000 characters", longText, longText.chopped(1)},
        // The near miss differs in the last code unit only (👧 and 👦).
        {"outside the basic plane", u"🎵𝄞𠮷野家🇯🇵👨‍👩‍👧"_s,
         u"🎵𝄞𠮷野家🇯🇵👨‍👩‍👦"_s},
        // What LIKE would also match.
        {"quotes and SQL", sql, QString(sql).replace(u"%_"_s, u"xy"_s)},
        {"full-width and half-width", widths, widths.normalized(QString::NormalizationForm_KC)},
        {"combining marks", combining, combining.normalized(QString::NormalizationForm_C)},
        {"blanks around", u"  前後に空白  "_s, u"前後に空白"_s},
        {"full-width blanks around", u"\u3000題\u3000名\u3000"_s, u"題\u3000名"_s},
    };
}

// QTest wants one value per declared column, so withNearMiss decides both the columns and what
// each row streams.
void addHostileTextRows(bool withNearMiss) {
    QTest::addColumn<QString>("value");
    if (withNearMiss)
        QTest::addColumn<QString>("nearMiss");
    for (const HostileText &text : hostileTexts()) {
        if (withNearMiss)
            QTest::newRow(text.kind) << text.value << text.nearMiss;
        else
            QTest::newRow(text.kind) << text.value;
    }
}
