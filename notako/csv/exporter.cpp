#include "exporter.h"

#include "csvwriter.h"
#include "progress.h"
#include "tables.h"

#include "notako/db/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace csvtool {

namespace {
constexpr std::size_t FlushBytes = 1 << 20;

qint64 countRows(db::Connection &connection, const QString &table) {
    db::Statement count;
    if (!count.prepare(connection, u"SELECT count(*) FROM "_s + db::quoteIdentifier(table)).ok() ||
        count.step() != SQLITE_ROW)
        return 0;
    return count.columnInt64(0);
}

qint64 countOrphans(db::Connection &connection, const Table &table) {
    db::Statement count;
    const QString link = db::quoteIdentifier(albumIdColumn());
    const QString sql = u"SELECT count(*) FROM %1 WHERE %2 IS NOT NULL AND %2 NOT IN "
                        u"(SELECT %2 FROM %3)"_s.arg(db::quoteIdentifier(table.name), link,
                                                     db::quoteIdentifier(albumTableName()));
    if (!count.prepare(connection, sql).ok() || count.step() != SQLITE_ROW)
        return 0;
    return count.columnInt64(0);
}

QString exportTable(db::Connection &connection, const Table &table, const QString &folder,
                    Progress &progress, qint64 *rows) {
    const QString path = QDir(folder).filePath(table.fileName());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"%1 に書けません: %2"_s.arg(path, file.errorString());

    std::string out = "\xEF\xBB\xBF";
    QStringList quoted;
    for (const QString &name : table.columnNames()) {
        const QByteArray utf8 = name.toUtf8();
        appendField(out, utf8.constData(), std::size_t(utf8.size()), false);
        out += ',';
        quoted << db::quoteIdentifier(name);
    }
    out.pop_back();
    endRecord(out);

    const qint64 total = countRows(connection, table.name);
    db::Statement select;
    const QString sql = u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(quoted.join(u", "_s),
                                                                  db::quoteIdentifier(table.name));
    if (db::Status status = select.prepare(connection, sql); !status)
        return u"%1 が読めません: %2"_s.arg(table.name, status.message());
    sqlite3_stmt *stmt = select.handle();
    const int columns = int(table.columns.size());
    qint64 done = 0;
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                out += ',';
            // Numbers come out in SQLite's own decimal form, text as stored.
            const bool isNull = sqlite3_column_type(stmt, i) == SQLITE_NULL;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            appendField(out, text, std::size_t(sqlite3_column_bytes(stmt, i)), isNull);
        }
        endRecord(out);
        if (out.size() >= FlushBytes) {
            if (file.write(out.data(), qint64(out.size())) != qint64(out.size()))
                return u"%1 に書けません: %2"_s.arg(path, file.errorString());
            out.clear();
        }
        if ((++done & 0xfff) == 0)
            progress.show(u"書き出し中 %1  %2 / %3 行"_s.arg(table.fileName(), grouped(done),
                                                             grouped(total)));
    }
    if (rc != SQLITE_DONE)
        return u"%1 が読めません: %2"_s.arg(table.name, connection.failure(rc).message());
    if (file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.commit())
        return u"%1 に書けません: %2"_s.arg(path, file.errorString());
    *rows = done;
    return {};
}
} // namespace

QString exportCollection(const QString &databasePath, const QString &folder, Progress &progress,
                         ExportReport *report) {
    QString error;
    const std::vector<Table> tables = schemaTables(&error);
    if (!error.isEmpty())
        return error;
    if (!QFileInfo(databasePath).isFile())
        return u"データベース %1 がありません。"_s.arg(databasePath);
    db::Status status;
    const std::shared_ptr<db::Connection> connection = db::Connection::open(databasePath, &status);
    if (!connection)
        return u"データベース %1 を開けません: %2"_s.arg(databasePath, status.message());
    for (const Table &table : tables) {
        std::vector<Column> found = tableColumns(connection->handle(), table.name);
        Table actual{table.name, std::move(found)};
        if (actual.columnNames() != table.columnNames())
            return u"データベース %1 の表 %2 が NOTAKO のものと違います。"_s.arg(databasePath,
                                                                                 table.name);
    }
    if (!QDir().mkpath(folder))
        return u"フォルダ %1 を作れません。"_s.arg(folder);

    // One read transaction: the four files show the collection at one moment.
    if (status = connection->exec(u"BEGIN"_s); !status)
        return u"データベース %1 が読めません: %2"_s.arg(databasePath, status.message());
    for (const Table &table : tables) {
        qint64 rows = 0;
        error = exportTable(*connection, table, folder, progress, &rows);
        if (!error.isEmpty())
            break;
        report->rowsPerFile.emplace_back(table.fileName(), rows);
        if (table.albumLink() >= 0)
            report->orphanRows += countOrphans(*connection, table);
    }
    (void)connection->exec(u"COMMIT"_s);
    progress.clear();
    return error;
}

} // namespace csvtool
