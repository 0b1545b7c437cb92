#pragma once

#include "tables.h"

#include <QString>

namespace CsvTool {

struct CsvRecord;

// What a row of a file may hold beyond its columns' types: only values that
// NOTAKO itself could have stored. A spreadsheet that opened and saved a file
// turns 日付ID "016" into "16" and the date "2008-09-05" into "2008/9/5" or
// "9月5日"; these rules catch that before such a row goes in.
//   視聴日.日付     empty, or a day as NOTAKO stores it: "YYYY-MM-DD", year 1000 or later
//   視聴日.日付ID   empty, or a period key (three digits), the key of the row's 日付 if it has one
//   視聴合計.日付ID empty, a period key, or the overall key "総合"
class ValueRules {
public:
    explicit ValueRules(const Table &table);
    // Empty when the row passes, else why not.
    QString problem(const CsvRecord &record) const;

private:
    int m_date = -1;
    int m_key = -1;
    bool m_overallKeyAllowed = false;
};

} // namespace CsvTool
