#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

namespace CsvTool {

// The longest value that an export writes and an import reads, in bytes: far
// more than any text of a collection, and what a CSV field may cost in memory.
constexpr qint64 MaxFieldBytes = 1 << 20;

struct Column {
    QString name;
    bool isNumber = false; // declared INTEGER: only whole numbers are taken in
    bool isKey = false;    // numbered by the database; never empty, greater than 0
};

struct Table {
    QString name;
    std::vector<Column> columns;

    QString fileName() const { return name + QStringLiteral(".csv"); }
    QStringList columnNames() const;
    // The position of the column that links a row to its album, or -1.
    int albumLink() const;
};

// The album table, and the column that every other table links to it by.
QString albumTableName();
QString albumIdColumn();

// The four tables as the built-in schema defines them, in the schema's order
// (albums first, so the other tables can be checked against them).
std::vector<Table> schemaTables(QString *error);

// The columns of one table of an open database, in their order (none when the
// table is missing).
std::vector<Column> tableColumns(sqlite3 *handle, const QString &table);

// Writes `count` with thousands separators (1,200,000).
QString grouped(qint64 count);

} // namespace CsvTool
