/*
 * Compares the tables of an opened database with those the built-in schema creates, and words the
 * first difference found as a message for the user. The expected side is not listed here: the
 * schema's SQL runs once in an in-memory database, and tableIn() reads it back just as it reads
 * the user's file, so both sides are described in the same terms. checkTables() takes the schema's
 * table names in order and stops at the first refusal. The database under test is only queried,
 * never altered.
 */
#include "databasestructure.h"

#include "schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Column {
    QString name;
    QString type;
    bool notNull = false;
    bool hasDefault = false;
    // Taken from pk, which is 0 outside the primary key and otherwise the column's place in it, so
    // the second column of a composite key is marked too.
    bool key = false;
};

struct Table {
    std::vector<Column> columns; // empty when the table is missing
    int readError = SQLITE_OK;   // when its definition could not be read
    bool autoincrement = false;
    QStringList names() const {
        QStringList result;
        for (const Column &column : columns)
            result << column.name;
        return result;
    }
};

QString text(sqlite3_stmt *stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
}

Table tableIn(sqlite3 *handle, const QString &name) {
    Table table;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = name.toUtf8();
    if (sqlite3_prepare_v2(handle,
                           "SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk "
                           "FROM pragma_table_info(?1) ORDER BY cid",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC) ==
            SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            table.columns.push_back({text(stmt, 0), text(stmt, 1), sqlite3_column_int(stmt, 2) != 0,
                                     sqlite3_column_int(stmt, 3) != 0,
                                     sqlite3_column_int(stmt, 4) != 0});
        // Ending on anything but SQLITE_DONE, a lock for example, means that the columns may be
        // incomplete. The code is kept so that checkTable() does not report the table or a column
        // as missing.
        if (rc != SQLITE_DONE)
            table.readError = rc;
    } else {
        table.readError = sqlite3_errcode(handle);
    }
    // Finalizing a null statement does nothing, and a failed prepare leaves null, so this needs no
    // test and stmt can be used again below.
    sqlite3_finalize(stmt);
    // SQLite allows AUTOINCREMENT on an INTEGER PRIMARY KEY alone, so the
    // word in the table's definition names the rowid key.
    static const QRegularExpression autoincrement(u"\\bAUTOINCREMENT\\b"_s,
                                                  QRegularExpression::CaseInsensitiveOption);
    if (sqlite3_prepare_v2(handle,
                           "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                           &stmt, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        table.autoincrement = text(stmt, 0).contains(autoincrement);
    sqlite3_finalize(stmt);
    return table;
}

// The tables as the built-in schema defines them.
const QHash<QString, Table> &schemaTables() {
    // A function-local static is filled on the first call and kept, so the schema is run once per
    // process however often the tables are checked.
    static const QHash<QString, Table> tables = [] {
        QHash<QString, Table> result;
        sqlite3 *memory = nullptr;
        if (sqlite3_open(":memory:", &memory) == SQLITE_OK &&
            sqlite3_exec(memory, Schema::sql().toUtf8().constData(), nullptr, nullptr, nullptr) ==
                SQLITE_OK) {
            for (const QString &name : Schema::tableNames())
                result.insert(name, tableIn(memory, name));
        }
        sqlite3_close(memory);
        return result;
    }();
    return tables;
}

Db::Status refuse(const QString &cause) {
    return Db::Status::failure(Db::Status::Kind::Sql, cause);
}

Db::Status checkTable(const QString &name, const Table &found, const Table &wanted) {
    // Read errors come before the test for missing columns, because a failed read can leave the
    // list empty too. A lock has its own message, since waiting can cure it.
    if (found.readError == SQLITE_BUSY || found.readError == SQLITE_LOCKED)
        return refuse(u"他のプログラムがデータベースを使用中です。"
                      u"しばらく待ってから、もう一度やり直して下さい。"_s);
    if (found.readError != SQLITE_OK)
        return refuse(u"データベースを読み込めません（%1）。"_s.arg(
            QString::fromUtf8(sqlite3_errstr(found.readError))));
    if (found.columns.empty())
        return refuse(u"データベースに表 %1 がありません。"_s.arg(name));
    const QStringList names = found.names();
    const QStringList wantedNames = wanted.names();
    // Compares position by position. With a, b, c wanted and a, c found, i = 1 meets c instead of
    // b and the message names column 2; with a, b found, i = 2 runs past the end and c is reported
    // missing.
    for (qsizetype i = 0; i < wantedNames.size(); ++i) {
        if (i >= names.size())
            return refuse(u"表 %1 に列 %2 がありません。"_s.arg(name, wantedNames.at(i)));
        if (names.at(i) != wantedNames.at(i))
            return refuse(
                u"表 %1 の %2 番目の列が %3 ではなく %4 です。"_s.arg(name).arg(i + 1).arg(
                    wantedNames.at(i), names.at(i)));
    }
    // A column added after the schema's ones is harmless unless it refuses
    // the empty value that every new row starts with.
    for (size_t i = wantedNames.size(); i < found.columns.size(); ++i) {
        const Column &extra = found.columns.at(i);
        if (extra.notNull && !extra.hasDefault && !extra.key)
            return refuse(u"表 %1 の列 %2 が空の値を受け付けないため、行を追加出来ません。"_s.arg(
                name, extra.name));
    }
    const Column &key = found.columns.front();
    // compare() gives 0 for equal text, so a nonzero result means another type. "integer" passes
    // and "INT" does not: SQLite makes only a key declared exactly INTEGER an alias of the rowid.
    if (wanted.autoincrement &&
        (!found.autoincrement || !key.key || key.type.compare(u"INTEGER"_s, Qt::CaseInsensitive)))
        return refuse(
            u"表 %1 の %2 がデータベースの振る自動の番号"
            u"（INTEGER PRIMARY KEY AUTOINCREMENT）ではありません。"_s.arg(name, key.name));
    return Db::Status::success();
}

} // namespace

Db::Status DatabaseStructure::checkTables(sqlite3 *handle) {
    for (const QString &name : Schema::tableNames()) {
        if (Db::Status status = checkTable(name, tableIn(handle, name), schemaTables().value(name));
            !status)
            return status;
    }
    return Db::Status::success();
}
