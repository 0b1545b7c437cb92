/*
 * Exports the tables of a collection as CSV files, with .xlsx workbooks beside them on request,
 * and a manifest listing the CSV files. exportCollection first compares the database's columns
 * with the schema, then has exportTable write each table into a staging folder within one read
 * transaction. Each finished table adds its entry to the manifest, which is written after the last
 * of them, and only then is the folder committed. Functions that can fail return the message for
 * the user, and an empty string means success; after a failure the commit is not reached.
 */
#include "exporter.h"

#include "csvwriter.h"
#include "exportfolder.h"
#include "manifest.h"
#include "progress.h"
#include "tables.h"
#include "xlsxtable.h"

#include "notako/core/connection.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {
// Records are gathered in memory and written once they reach this size, here 1,048,576 bytes. The
// check comes after a whole record, so the buffer can exceed it by one record.
constexpr std::size_t FlushBytes = 1 << 20;

// Serves only the progress line, so a count that fails gives 0 instead of stopping the export.
qint64 countRows(Db::Connection &connection, const QString &table) {
    Db::Statement count;
    if (!count.prepare(connection, u"SELECT count(*) FROM "_s + Db::quoteIdentifier(table)).ok() ||
        count.step() != SQLITE_ROW)
        return 0;
    return count.columnInt64(0);
}

// Counts rows whose album no longer exists, which deleting an album leaves behind. A null link
// names no album and is not counted.
qint64 countOrphans(Db::Connection &connection, const Table &table) {
    Db::Statement count;
    const QString link = Db::quoteIdentifier(albumIdColumn());
    const QString sql = u"SELECT count(*) FROM %1 WHERE %2 IS NOT NULL AND %2 NOT IN "
                        u"(SELECT %2 FROM %3)"_s.arg(Db::quoteIdentifier(table.name), link,
                                                     Db::quoteIdentifier(albumTableName()));
    if (!count.prepare(connection, sql).ok() || count.step() != SQLITE_ROW)
        return 0;
    return count.columnInt64(0);
}

// A stored value that a CSV file cannot carry back in: a NUL ends a text for
// spreadsheets and for the import, and the import takes no value over the cap.
QString unwritable(const Table &table, sqlite3_stmt *row, int column, const char *text,
                   std::size_t length) {
    QString why;
    // This also keeps the null pointer that SQLite returns for a null away from memchr.
    if (length == 0) // a null has no text at all
        return {};
    if (std::memchr(text, '\0', length))
        why = u"NUL 文字（0x00）を含むため、CSV に書けません"_s;
    else if (qint64(length) > MaxFieldBytes)
        why = u"%1 バイトあり、一つの値の上限 %2 バイトを超えています"_s.arg(
            grouped(qint64(length)), grouped(MaxFieldBytes));
    if (why.isEmpty())
        return {};
    // The first column is the key of the table, so the message can tell the user which row to
    // correct.
    const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(row, 0));
    return u"表 %1 の %2 %3 の %4 は %5。NOTAKO で直してから書き出して下さい。"_s.arg(
        table.name, table.columns[0].name, QString::fromUtf8(key ? key : ""),
        table.columns[column].name, why);
}

// Writes one table and fills entry only at the very end, so after an error the caller must not use
// it.
QString exportTable(Db::Connection &connection, const Table &table, const QString &folder,
                    const ExportOptions &options, Progress &progress, ManifestEntry *entry) {
    ExportFile file(QDir(folder).filePath(table.fileName()));
    if (!file.open())
        return file.error();
    std::optional<XlsxTable> sheet;
    if (options.xlsx) {
        sheet.emplace(QDir(folder).filePath(table.name + u".xlsx"_s), table.name,
                      table.columnNames(), folder);
        if (!sheet->open())
            return sheet->error();
    }

    // The byte-order mark lets spreadsheets recognize UTF-8; CsvReader skips it when the file is
    // read back.
    std::string out = "\xEF\xBB\xBF";
    QStringList quoted;
    for (const QString &name : table.columnNames()) {
        const QByteArray utf8 = name.toUtf8();
        appendField(out, utf8.constData(), std::size_t(utf8.size()), false);
        out += ',';
        quoted << Db::quoteIdentifier(name);
    }
    // Takes off the comma after the last column name.
    out.pop_back();
    endRecord(out);

    const qint64 total = countRows(connection, table.name);
    Db::Statement select;
    // Columns are named in schema order, so header and values match, and sorting by rowid gives
    // unchanged data the same row order in every export.
    const QString sql = u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(quoted.join(u", "_s),
                                                                  Db::quoteIdentifier(table.name));
    if (Db::Status status = select.prepare(connection, sql); !status)
        return u"%1 が読めません: %2"_s.arg(table.name, status.message());
    sqlite3_stmt *stmt = select.handle();
    const int columns = int(table.columns.size());
    qint64 done = 0;
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        if (sheet && !sheet->startRow())
            return sheet->error();
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                out += ',';
            // Numbers come out in SQLite's own decimal form, text as stored.
            const bool isNull = sqlite3_column_type(stmt, i) == SQLITE_NULL;
            // The order of these calls matters: sqlite3_column_text may convert a number to text,
            // after which the column's type is no longer defined, and the byte count must be that
            // of the converted text.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            const auto length = std::size_t(sqlite3_column_bytes(stmt, i));
            // One value that cannot be written ends the whole export, as leaving it out would lose
            // data unnoticed.
            if (QString why = unwritable(table, stmt, i, text, length); !why.isEmpty())
                return why;
            appendField(out, text, length, isNull);
            if (sheet && !sheet->write(text, length, isNull))
                return sheet->error();
        }
        endRecord(out);
        if (out.size() >= FlushBytes) {
            if (!file.write(out.data(), out.size()))
                return file.error();
            out.clear();
        }
        // Shows progress every 4096 rows, when the low twelve bits of the count are zero.
        if ((++done & 0xfff) == 0)
            progress.show(u"書き出し中 %1  %2 / %3 行"_s.arg(table.fileName(), grouped(done),
                                                             grouped(total)));
    }
    // The loop also ends on a read error; without this check a table cut short would pass as
    // complete.
    if (rc != SQLITE_DONE)
        return u"%1 が読めません: %2"_s.arg(table.name, connection.failure(rc).message());
    // Writes what is left below the flush size, which for a small table is the whole file, header
    // included.
    if (!file.write(out.data(), out.size()) || !file.finish())
        return file.error();
    if (sheet && !sheet->close())
        return sheet->error();
    *entry = {table.fileName(), done, file.bytes(), file.sha256()};
    return {};
}

// Lists the workbook names even when no workbooks are asked for.
QStringList exportFileNames(const std::vector<Table> &tables) {
    QStringList names{manifestFileName()};
    for (const Table &table : tables)
        names << table.fileName() << table.name + u".xlsx"_s;
    return names;
}

QString writeManifest(const QString &folder, const Manifest &manifest) {
    ExportFile file(QDir(folder).filePath(manifestFileName()));
    const QByteArray text = manifestText(manifest);
    if (!file.open() || !file.write(text.constData(), std::size_t(text.size())) || !file.finish())
        return file.error();
    return {};
}
} // namespace

QString exportCollection(const QString &databasePath, const QString &folder,
                         const ExportOptions &options, Progress &progress, ExportReport *report) {
    QString error;
    const std::vector<Table> tables = schemaTables(&error);
    if (!error.isEmpty())
        return error;
    if (!QFileInfo(databasePath).isFile())
        return u"データベース %1 がありません。"_s.arg(databasePath);
    Db::Status status;
    const std::shared_ptr<Db::Connection> connection = Db::Connection::open(databasePath, &status);
    if (!connection)
        return u"データベース %1 を開けません: %2"_s.arg(databasePath, status.message());
    for (const Table &table : tables) {
        std::vector<Column> found = tableColumns(connection->handle(), table.name);
        Table actual{table.name, std::move(found)};
        // Compares names and order only, not the declared types. Checking every table before the
        // folder is prepared means a foreign database fails before any file is written.
        if (actual.columnNames() != table.columnNames())
            return u"データベース %1 の表 %2 が NOTAKO のものと違います。"_s.arg(databasePath,
                                                                                 table.name);
    }
    ExportFolder target(folder, exportFileNames(tables));
    if (error = target.prepare(); !error.isEmpty())
        return error;

    // One read transaction: the four files show the collection at one moment.
    if (status = connection->exec(u"BEGIN"_s); !status)
        return u"データベース %1 が読めません: %2"_s.arg(databasePath, status.message());
    Manifest manifest;
    for (const Table &table : tables) {
        ManifestEntry entry;
        error = exportTable(*connection, table, target.stagingPath(), options, progress, &entry);
        // Leaves the loop rather than the function, so that the transaction is still ended and the
        // progress line cleared.
        if (!error.isEmpty())
            break;
        manifest.files.push_back(entry);
        // Filled table by table, so after a failure the report can already hold the tables that
        // went before.
        report->rowsPerFile.emplace_back(table.fileName(), entry.rows);
        // A negative albumLink() marks a table without a link to the albums, which can have no
        // orphans.
        if (table.albumLink() >= 0)
            report->orphanRows += countOrphans(*connection, table);
    }
    (void)connection->exec(u"COMMIT"_s);
    progress.clear();
    if (error.isEmpty())
        error = writeManifest(target.stagingPath(), manifest);
    if (error.isEmpty())
        error = target.commit();
    // The user knows the files by the folder they asked for.
    return error.replace(target.stagingPath(), target.path());
}

} // namespace CsvTool
