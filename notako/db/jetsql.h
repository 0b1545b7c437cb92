#pragma once

#include <QString>

// The suite's statements are written in an older SQL dialect; these bridge the
// little that SQLite does not take as it is.
namespace db {

// "SELECT [DISTINCT] TOP n ..." becomes "SELECT [DISTINCT] ... LIMIT n".
QString toSqliteDialect(const QString &statement);

// A number as the program appends it to a statement: decimal, with a sign
// position, so a number that is not negative gets one leading blank (" 7").
QString sqlNumber(qint64 number);

} // namespace db
