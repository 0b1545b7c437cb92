#include "importer.h"

#include "manifest.h"
#include "progress.h"
#include "tableimport.h"
#include "tables.h"

#include "notako/core/connection.h"
#include "notako/core/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {

bool isEmptyDatabase(Db::Connection &connection, const std::vector<Table> &tables,
                     QString *holding) {
    for (const Table &table : tables) {
        Db::Statement any;
        if (!any.prepare(connection, u"SELECT count(*) FROM "_s + Db::quoteIdentifier(table.name))
                 .ok() ||
            any.step() != SQLITE_ROW)
            return false;
        if (const qint64 rows = any.columnInt64(0); rows > 0) {
            *holding = u"%1 %2 行"_s.arg(table.name, grouped(rows));
            return false;
        }
    }
    return true;
}

// A deleted album's number must not come back for a new album while its
// tracks, dates or totals are still there to attach to it.
Db::Status reserveAlbumNumbers(Db::Connection &connection, qint64 highestLinkedAlbum) {
    const QVariantList values{albumTableName(), highestLinkedAlbum};
    for (const QString &sql :
         {u"UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"_s,
          u"INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
          u"(SELECT 1 FROM sqlite_sequence WHERE name = ?1)"_s}) {
        Db::Statement statement;
        Db::Status status = statement.prepare(connection, sql);
        if (status)
            status = statement.bind(values);
        if (status)
            status = statement.run();
        if (!status)
            return status;
    }
    return Db::Status::success();
}

// Building an index once over all rows is many times faster than keeping it
// up to date row by row; the database's own definitions are put back as they
// were, inside the same transaction.
Db::Status withoutIndexes(Db::Connection &connection, const QString &table, Progress &progress,
                          const std::function<Db::Status()> &fill) {
    QStringList definitions, names;
    Db::Statement indexes;
    Db::Status status = indexes.prepare(
        connection, u"SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                    u"AND sql IS NOT NULL"_s);
    if (status)
        status = indexes.bind({table});
    if (!status)
        return status;
    while (indexes.step() == SQLITE_ROW) {
        names << indexes.column(0).toString();
        definitions << indexes.column(1).toString();
    }
    for (const QString &name : names) {
        if (status = connection.exec(u"DROP INDEX "_s + Db::quoteIdentifier(name)); !status)
            return status;
    }
    if (status = fill(); !status)
        return status;
    progress.show(u"%1 の索引を作っています"_s.arg(table), true);
    for (const QString &definition : definitions) {
        if (status = connection.exec(definition); !status)
            return status;
    }
    return status;
}

QString importInto(const QString &databasePath, const QString &folder,
                   const std::vector<Table> &tables, const ImportOptions &options,
                   const Manifest *manifest, Progress &progress, ImportReport *report) {
    Db::Status status;
    // The file keeps its journal: an import that is refused leaves every byte of it.
    const std::shared_ptr<Db::Connection> connection =
        Db::Connection::open(databasePath, &status, Db::Connection::Journal::AsItIs);
    if (!connection)
        return u"データベース %1 を開けません: %2"_s.arg(databasePath, status.message());
    for (const Table &table : tables) {
        if (Table{table.name, tableColumns(connection->handle(), table.name)}.columnNames() !=
            table.columnNames())
            return u"データベース %1 の表 %2 が NOTAKO のものと違います。"_s.arg(databasePath,
                                                                                 table.name);
    }
    // Room for the indexes being built while a million rows go in.
    (void)connection->exec(u"PRAGMA cache_size = -65536"_s);
    Db::ScopedTransaction transaction(*connection);
    if (!transaction.beginStatus())
        return u"データベース %1 に書き込めません: %2"_s.arg(databasePath,
                                                             transaction.beginStatus().message());
    // Checked under the write lock: no other program can add a row after it.
    QString holding;
    if (!isEmptyDatabase(*connection, tables, &holding))
        return u"データベース %1 にはすでにデータがあります（%2）。取り込めるのは空のデータベース"
               u"だけです。新しいファイル名を指定すると空のデータベースが作られます。"_s.arg(
                   databasePath, holding);
    std::unordered_set<qint64> albums;
    qint64 highestLinkedAlbum = 0;
    for (const Table &table : tables) {
        qint64 rows = 0;
        QString error;
        status = withoutIndexes(*connection, table.name, progress, [&] {
            TableImport import(*connection, table, options, !manifest, albums, highestLinkedAlbum);
            error = import.run(folder, progress, &rows);
            return error.isEmpty() ? Db::Status::success()
                                   : Db::Status::failure(Db::Status::Kind::Sql, error);
        });
        if (!error.isEmpty())
            return error;
        if (!status)
            return u"データベース %1 に書き込めません: %2"_s.arg(databasePath, status.message());
        if (const ManifestEntry *entry = manifest ? manifest->find(table.fileName()) : nullptr;
            entry && entry->rows != rows)
            return u"%1 の行数 %2 が %3 の記録 %4 と違います。"_s.arg(
                table.fileName(), grouped(rows), manifestFileName(), grouped(entry->rows));
        report->rowsPerFile.emplace_back(table.fileName(), rows);
    }
    progress.show(u"データベースに保存しています"_s, true);
    if (status = reserveAlbumNumbers(*connection, highestLinkedAlbum); status)
        status = transaction.commit();
    if (!status)
        return u"データベース %1 に書き込めません: %2"_s.arg(databasePath, status.message());
    return {};
}

void removeDatabaseFiles(const QString &path) {
    for (const QString &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
}

} // namespace

QString importCollection(const QString &databasePath, const QString &folder,
                         const ImportOptions &options, Progress &progress, ImportReport *report) {
    QString error;
    const std::vector<Table> tables = schemaTables(&error);
    if (!error.isEmpty())
        return error;
    // Every file is there before the database is touched.
    for (const Table &table : tables) {
        const QString path = QDir(folder).filePath(table.fileName());
        if (!QFileInfo(path).isFile())
            return u"%1 がありません。"_s.arg(path);
    }
    // Files that one export wrote and nobody changed since are taken as the
    // database held them; any others must also keep the value rules.
    Manifest manifest;
    const bool vouched = readManifest(folder, &manifest, &error);
    if (!error.isEmpty())
        return error;
    report->checkedByManifest = vouched;
    if (vouched) {
        for (const Table &table : tables) {
            const ManifestEntry *entry = manifest.find(table.fileName());
            if (!entry)
                return u"%1 に %2 の記録がありません。"_s.arg(manifestFileName(), table.fileName());
            progress.show(u"%1 を確かめています"_s.arg(table.fileName()), true);
            if (error = checkAgainstManifest(folder, *entry); !error.isEmpty())
                return error;
        }
    }
    const bool made = !QFileInfo::exists(databasePath);
    if (made && !Schema::createDatabaseFile(databasePath, &error))
        return u"データベース %1 を作れません: %2"_s.arg(databasePath, error);
    error = importInto(databasePath, folder, tables, options, vouched ? &manifest : nullptr,
                       progress, report);
    progress.clear();
    // The connection is closed by now: a database made for nothing goes again.
    if (!error.isEmpty() && made)
        removeDatabaseFiles(databasePath);
    return error;
}

} // namespace CsvTool
