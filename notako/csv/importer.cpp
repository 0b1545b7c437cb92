#include "importer.h"

#include "csvreader.h"
#include "progress.h"
#include "tables.h"

#include "notako/db/connection.h"
#include "notako/db/schema.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <charconv>
#include <functional>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace csvtool {

namespace {

// How a value is quoted back in a message: whole when short.
QString shown(const std::string &value) {
    QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
    if (text.size() > 40)
        text = text.left(40) + u'…';
    return text;
}

QString notUtf8() {
    return u"UTF-8 の文字として読めません。Shift_JIS などで保存したファイルは UTF-8 で保存し直して"
           u"ください。"_s;
}

bool parseInteger(const std::string &text, qint64 *value) {
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// The rows of one file, checked and inserted one by one.
class TableImport {
public:
    TableImport(db::Connection &connection, const Table &table, const ImportOptions &options,
                std::unordered_set<qint64> &albums, qint64 &highestLinkedAlbum)
        : m_connection(connection)
        , m_table(table)
        , m_options(options)
        , m_albums(albums)
        , m_highestLinkedAlbum(highestLinkedAlbum)
        , m_link(table.albumLink())
        , m_isAlbumTable(table.name == albumTableName()) {}

    // Empty on success, else "file line: reason".
    QString run(const QString &folder, Progress &progress, qint64 *rows) {
        const QString path = QDir(folder).filePath(m_table.fileName());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return u"%1 が読めません: %2"_s.arg(path, file.errorString());
        const qint64 size = file.size();
        const char *data = size > 0 ? reinterpret_cast<const char *>(file.map(0, size)) : "";
        if (!data)
            return u"%1 が読めません: %2"_s.arg(path, file.errorString());

        QStringList quoted, places;
        for (const Column &column : m_table.columns) {
            quoted << db::quoteIdentifier(column.name);
            places << u"?"_s;
        }
        const QString sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            db::quoteIdentifier(m_table.name), quoted.join(u", "_s), places.join(u", "_s));
        if (db::Status status = m_insert.prepare(m_connection, sql); !status)
            return u"%1 に書き込めません: %2"_s.arg(m_table.name, status.message());

        CsvReader reader;
        const auto onProgress = [&](std::size_t done) {
            progress.show(u"取り込み中 %1  %2%  (%3 行)"_s.arg(m_table.fileName())
                              .arg(qint64(done) * 100 / qMax<qint64>(size, 1))
                              .arg(grouped(m_rows)));
        };
        const bool read = reader.read(
            data, std::size_t(size), [this](const CsvRecord &record) { return take(record); },
            onProgress);
        if (!read) {
            const QString reason = m_problem.isEmpty() ? reader.errorText() : m_problem;
            return u"%1 %2 行目: %3"_s.arg(m_table.fileName()).arg(reader.errorLine()).arg(reason);
        }
        if (!m_sawHeader)
            return u"%1: 見出しの行がありません。"_s.arg(m_table.fileName());
        *rows = m_rows;
        return {};
    }

private:
    bool fail(const QString &reason) {
        m_problem = reason;
        return false;
    }

    bool take(const CsvRecord &record) {
        if (!m_sawHeader) {
            m_sawHeader = true;
            QStringList header;
            for (int i = 0; i < record.count; ++i) {
                const std::string &name = record.fields[i];
                if (!QByteArrayView(name.data(), qsizetype(name.size())).isValidUtf8())
                    return fail(notUtf8());
                header << QString::fromUtf8(record.fields[i].data(),
                                            qsizetype(record.fields[i].size()));
            }
            if (header != m_table.columnNames())
                return fail(u"見出しの行が違います。「%1」のはずです。"_s.arg(
                    m_table.columnNames().join(u',')));
            return true;
        }
        const int columns = int(m_table.columns.size());
        if (record.count != columns)
            return fail(u"列が %1 個あります。%2 個のはずです。"_s.arg(record.count).arg(columns));
        sqlite3_stmt *stmt = m_insert.handle();
        sqlite3_reset(stmt);
        for (int i = 0; i < columns; ++i) {
            const Column &column = m_table.columns[i];
            const std::string &value = record.fields[i];
            if (record.isNull[i]) {
                if (column.isKey)
                    return fail(u"%1 が空です。"_s.arg(column.name));
                sqlite3_bind_null(stmt, i + 1);
                continue;
            }
            if (!column.isNumber) {
                if (!QByteArrayView(value.data(), qsizetype(value.size())).isValidUtf8())
                    return fail(u"%1 の値: "_s.arg(column.name) + notUtf8());
                sqlite3_bind_text(stmt, i + 1, value.data(), int(value.size()), SQLITE_STATIC);
                continue;
            }
            qint64 number = 0;
            if (!parseInteger(value, &number))
                return fail(
                    u"%1 の値「%2」は整数ではありません。"_s.arg(column.name, shown(value)));
            if (column.isKey && number <= 0)
                return fail(u"%1 の値 %2 は 1 以上の番号でなければなりません。"_s.arg(column.name)
                                .arg(number));
            if (i == m_link && !checkLink(number))
                return false;
            sqlite3_bind_int64(stmt, i + 1, number);
        }
        if (const int rc = sqlite3_step(stmt); rc != SQLITE_DONE)
            return fail(insertProblem(rc, record));
        if (m_isAlbumTable)
            m_albums.insert(sqlite3_last_insert_rowid(m_connection.handle()));
        ++m_rows;
        return true;
    }

    bool checkLink(qint64 album) {
        m_highestLinkedAlbum = qMax(m_highestLinkedAlbum, album);
        if (m_options.keepOrphans || m_albums.count(album))
            return true;
        return fail(u"%1 %2 のアルバムが %3 にありません。削除したアルバムの行なら "
                    u"--keep-orphans を付けると取り込めます。"_s.arg(albumIdColumn())
                        .arg(album)
                        .arg(albumTableName() + u".csv"_s));
    }

    QString insertProblem(int rc, const CsvRecord &record) const {
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
            for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
                if (m_table.columns[i].isKey)
                    return u"%1 %2 が重複しています。"_s.arg(m_table.columns[i].name,
                                                             shown(record.fields[i]));
            }
        }
        return u"書き込めません: %1"_s.arg(m_connection.failure(rc).message());
    }

    db::Connection &m_connection;
    const Table &m_table;
    const ImportOptions &m_options;
    std::unordered_set<qint64> &m_albums;
    qint64 &m_highestLinkedAlbum;
    const int m_link;
    const bool m_isAlbumTable;
    db::Statement m_insert;
    bool m_sawHeader = false;
    qint64 m_rows = 0;
    QString m_problem;
};

bool isEmptyDatabase(db::Connection &connection, const std::vector<Table> &tables,
                     QString *holding) {
    for (const Table &table : tables) {
        db::Statement any;
        if (!any.prepare(connection, u"SELECT count(*) FROM "_s + db::quoteIdentifier(table.name))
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
db::Status reserveAlbumNumbers(db::Connection &connection, qint64 highestLinkedAlbum) {
    const QVariantList values{albumTableName(), highestLinkedAlbum};
    for (const QString &sql :
         {u"UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"_s,
          u"INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
          u"(SELECT 1 FROM sqlite_sequence WHERE name = ?1)"_s}) {
        db::Statement statement;
        db::Status status = statement.prepare(connection, sql);
        if (status)
            status = statement.bind(values);
        if (status)
            status = statement.run();
        if (!status)
            return status;
    }
    return db::Status::success();
}

// Building an index once over all rows is many times faster than keeping it
// up to date row by row; the database's own definitions are put back as they
// were, inside the same transaction.
db::Status withoutIndexes(db::Connection &connection, const QString &table, Progress &progress,
                          const std::function<db::Status()> &fill) {
    QStringList definitions, names;
    db::Statement indexes;
    db::Status status = indexes.prepare(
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
        if (status = connection.exec(u"DROP INDEX "_s + db::quoteIdentifier(name)); !status)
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
                   Progress &progress, ImportReport *report) {
    db::Status status;
    const std::shared_ptr<db::Connection> connection = db::Connection::open(databasePath, &status);
    if (!connection)
        return u"データベース %1 を開けません: %2"_s.arg(databasePath, status.message());
    for (const Table &table : tables) {
        if (Table{table.name, tableColumns(connection->handle(), table.name)}.columnNames() !=
            table.columnNames())
            return u"データベース %1 の表 %2 が NOTAKO のものと違います。"_s.arg(databasePath,
                                                                                 table.name);
    }
    QString holding;
    if (!isEmptyDatabase(*connection, tables, &holding))
        return u"データベース %1 にはすでにデータがあります（%2）。取り込めるのは空のデータベース"
               u"だけです。新しいファイル名を指定すると空のデータベースが作られます。"_s.arg(
                   databasePath, holding);

    // Room for the indexes being built while a million rows go in.
    (void)connection->exec(u"PRAGMA cache_size = -65536"_s);
    db::ScopedTransaction transaction(*connection);
    if (!transaction.beginStatus())
        return u"データベース %1 に書き込めません: %2"_s.arg(databasePath,
                                                             transaction.beginStatus().message());
    std::unordered_set<qint64> albums;
    qint64 highestLinkedAlbum = 0;
    for (const Table &table : tables) {
        qint64 rows = 0;
        QString error;
        status = withoutIndexes(*connection, table.name, progress, [&] {
            TableImport import(*connection, table, options, albums, highestLinkedAlbum);
            error = import.run(folder, progress, &rows);
            return error.isEmpty() ? db::Status::success()
                                   : db::Status::failure(db::Status::Kind::Sql, error);
        });
        if (!error.isEmpty())
            return error;
        if (!status)
            return u"データベース %1 に書き込めません: %2"_s.arg(databasePath, status.message());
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
    const bool made = !QFileInfo::exists(databasePath);
    if (made && !Schema::createDatabaseFile(databasePath, &error))
        return u"データベース %1 を作れません: %2"_s.arg(databasePath, error);
    error = importInto(databasePath, folder, tables, options, progress, report);
    progress.clear();
    // The connection is closed by now: a database made for nothing goes again.
    if (!error.isEmpty() && made)
        removeDatabaseFiles(databasePath);
    return error;
}

} // namespace csvtool
