#pragma once

#include <QString>

// The suite's statements are written in an older SQL dialect; these bridge the
// little that SQLite does not take as it is.
namespace Db {

// "SELECT [DISTINCT] TOP n ..." becomes "SELECT [DISTINCT] ... LIMIT n".
QString toSqliteDialect(const QString &statement);

// A number as the program appends it to a statement: decimal, with a sign
// position, so a number that is not negative gets one leading blank (" 7").
QString sqlNumber(qint64 number);

// A record source that is a bare table name rather than a statement.
bool isTableName(const QString &recordSource);
// Whether a SELECT returns DISTINCT or grouped rows, which no row of a table stands behind.
bool isDistinctOrGrouped(const QString &statement);
// Where the FROM that ends the select list stands, outside quotes and
// brackets; -1 when there is none.
int topLevelFrom(const QString &statement);

} // namespace Db
