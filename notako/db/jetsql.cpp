/*
 * Rewrites a leading TOP by pattern, without parsing the SQL, and formats numbers for appending.
 */
#include "jetsql.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString db::toSqliteDialect(const QString &statement) {
    static const QRegularExpression top(u"^(\\s*SELECT\\s+(?:DISTINCT\\s+)?)TOP\\s+(\\d+)\\s+"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = top.match(statement);
    if (!match.hasMatch())
        return statement;
    QString rest = statement.mid(match.capturedEnd());
    // A closing semicolon must go, or LIMIT would land after the statement's end.
    while (rest.endsWith(u' ') || rest.endsWith(u';'))
        rest.chop(1);
    return match.captured(1) + rest + u" LIMIT "_s + match.captured(2);
}

QString db::sqlNumber(qint64 number) {
    // The minus sign fills the blank's place: -7 gives "-7".
    return number < 0 ? QString::number(number) : u' ' + QString::number(number);
}
