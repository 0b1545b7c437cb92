/*
 * Takes the layout of the CSV files from the built-in schema instead of a second list:
 * schemaTables() runs the schema in an in-memory database, and tableColumns() reads the columns
 * back from SQLite. The order found there is also the order of the header and the fields.
 */
#include "tables.h"

#include "notako/core/schema.h"

#include <QLocale>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace CsvTool {

QStringList Table::columnNames() const {
    QStringList names;
    for (const Column &column : columns)
        names << column.name;
    return names;
}

int Table::albumLink() const {
    // The album table has this column too, as its own number, and would otherwise seem to link to
    // itself.
    if (name == albumTableName())
        return -1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == albumIdColumn())
            return int(i);
    }
    return -1;
}

QString albumTableName() {
    return u"音楽コレクション"_s;
}

QString albumIdColumn() {
    return u"アルバムID"_s;
}

std::vector<Column> tableColumns(sqlite3 *handle, const QString &table) {
    std::vector<Column> columns;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = "SELECT name, upper(type), pk FROM pragma_table_info(?1) ORDER BY cid";
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return columns;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Column column;
        column.name =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        column.isNumber =
            qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)), "INTEGER") == 0;
        column.isKey = sqlite3_column_int(stmt, 2) > 0;
        columns.push_back(column);
    }
    sqlite3_finalize(stmt);
    return columns;
}

std::vector<Table> schemaTables(QString *error) {
    std::vector<Table> tables;
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, Schema::sql().toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        *error =
            u"組み込みのスキーマが読めません: %1"_s.arg(QString::fromUtf8(sqlite3_errmsg(handle)));
    } else {
        for (const QString &name : Schema::tableNames())
            tables.push_back({name, tableColumns(handle, name)});
    }
    // Also needed after a failed open, which usually still hands out a handle; closing a null one
    // does nothing.
    sqlite3_close(handle);
    return tables;
}

QString grouped(qint64 count) {
    QLocale locale(QLocale::English);
    return locale.toString(count);
}

} // namespace CsvTool
