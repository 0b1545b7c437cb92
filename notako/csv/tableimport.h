#pragma once

#include "tables.h"
#include "valuerules.h"

#include "notako/core/connection.h"

#include <QString>

#include <unordered_set>

namespace CsvTool {

class Progress;
struct CsvRecord;
struct ImportOptions;

// The rows of one file of an export, checked and inserted one by one into an
// open transaction: the header names the table's columns in order, every row
// has them all, numbers are whole, keys are there and above 0, and a row that
// links to an album finds it among those already taken in (unless orphans
// are wanted). Files that no manifest vouches for must also keep the value rules.
class TableImport {
public:
    TableImport(Db::Connection &connection, const Table &table, const ImportOptions &options,
                bool checkValues, std::unordered_set<qint64> &albums, qint64 &highestLinkedAlbum);

    // Empty on success, else "file line: reason".
    QString run(const QString &folder, Progress &progress, qint64 *rows);

private:
    bool fail(const QString &reason);
    bool take(const CsvRecord &record);
    bool takeHeader(const CsvRecord &record);
    bool bindValue(int position, const CsvRecord &record);
    bool checkLink(qint64 album);
    QString insertProblem(int rc, const CsvRecord &record) const;

    Db::Connection &m_connection;
    const Table &m_table;
    const ImportOptions &m_options;
    std::unordered_set<qint64> &m_albums;
    qint64 &m_highestLinkedAlbum;
    const int m_link;
    const bool m_isAlbumTable;
    const bool m_checkValues;
    const ValueRules m_rules;
    Db::Statement m_insert;
    bool m_sawHeader = false;
    qint64 m_rows = 0;
    QString m_problem;
};

} // namespace CsvTool
