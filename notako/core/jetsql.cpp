/*
 * Rewrites and inspects SQL by its text alone, without parsing it fully. The pattern checks look
 * at the start of a statement or for a keyword anywhere in it, while topLevelFrom() walks the
 * characters and tracks quotes and brackets.
 */
#include "jetsql.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString Db::toSqliteDialect(const QString &statement) {
    // Anchored at the start, so a TOP inside a subquery stays as it is.
    static const QRegularExpression top(u"^(\\s*SELECT\\s+(?:DISTINCT\\s+)?)TOP\\s+(\\d+)\\s+"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = top.match(statement);
    if (!match.hasMatch())
        return statement;
    QString rest = statement.mid(match.capturedEnd());
    // LIMIT must come before a closing semicolon: "SELECT TOP 5 a FROM t;" becomes "SELECT a FROM
    // t LIMIT 5".
    while (rest.endsWith(u' ') || rest.endsWith(u';'))
        rest.chop(1);
    return match.captured(1) + rest + u" LIMIT "_s + match.captured(2);
}

QString Db::sqlNumber(qint64 number) {
    return number < 0 ? QString::number(number) : u' ' + QString::number(number);
}

bool Db::isTableName(const QString &source) {
    static const QRegularExpression select(u"^\\s*SELECT\\b"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return !source.trimmed().isEmpty() && !select.match(source).hasMatch();
}

bool Db::isDistinctOrGrouped(const QString &statement) {
    static const QRegularExpression distinct(u"^\\s*SELECT\\s+DISTINCT\\b"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    // Searched for anywhere, so a GROUP BY within a subquery counts too.
    static const QRegularExpression groupBy(u"\\bGROUP\\s+BY\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return distinct.match(statement).hasMatch() || groupBy.match(statement).hasMatch();
}

int Db::topLevelFrom(const QString &statement) {
    int depth = 0;
    QChar quote;
    for (int i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        // A doubled quote, as in 'it''s', closes and at once reopens the text, so it needs no case
        // of its own.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Back at depth 0 after a subquery in the select list, whose own FROM was passed over.
            --depth;
        } else if (depth == 0 && statement.mid(i, 4).compare(u"FROM"_s, Qt::CaseInsensitive) == 0 &&
                   (i == 0 || !statement.at(i - 1).isLetterOrNumber()) &&
                   (i + 4 >= statement.size() || !statement.at(i + 4).isLetterOrNumber())) {
            return i;
        }
    }
    return -1;
}
