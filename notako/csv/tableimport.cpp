/*
 * Loads one CSV file into its table through a single prepared INSERT. run() maps the file and
 * hands it to the reader, which passes each record to take(); the first goes to takeHeader(),
 * later ones are bound, checked and stepped. A helper that refuses a record leaves its reason in
 * m_problem and returns false, and run() adds the file and line. The album set and the highest
 * linked number belong to the caller and outlast one table, so albums have to be loaded before the
 * tables that link to them.
 */
#include "tableimport.h"

#include "csvreader.h"
#include "importer.h"
#include "progress.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <charconv>

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {
// How a value is quoted back in a message: whole when short.
QString shown(const std::string &value) {
    QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
    if (text.size() > 40)
        text = text.left(40) + u'…';
    return text;
}

bool isUtf8(const std::string &text) {
    return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
}

QString notUtf8() {
    return u"UTF-8 の文字として読めません。Shift_JIS などで保存したファイルは UTF-8 で保存し直して"
           u"ください。"_s;
}

// The whole text has to be used up, so "12x", " 1", "+1" and a number beyond 64 bits fail, while
// "-5" and "007" pass.
bool parseInteger(const std::string &text, qint64 *value) {
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}
} // namespace

TableImport::TableImport(Db::Connection &connection, const Table &table,
                         const ImportOptions &options, bool checkValues,
                         std::unordered_set<qint64> &albums, qint64 &highestLinkedAlbum)
    : m_connection(connection)
    , m_table(table)
    , m_options(options)
    , m_albums(albums)
    , m_highestLinkedAlbum(highestLinkedAlbum)
    , m_link(table.albumLink())
    , m_isAlbumTable(table.name == albumTableName())
    , m_checkValues(checkValues)
    , m_rules(table) {}

QString TableImport::run(const QString &folder, Progress &progress, qint64 *rows) {
    const QString path = QDir(folder).filePath(m_table.fileName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"%1 が読めません: %2"_s.arg(path, file.errorString());
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it is read as an empty string and ends at the check for a
    // missing header.
    const char *data = size > 0 ? reinterpret_cast<const char *>(file.map(0, size)) : "";
    if (!data)
        return u"%1 が読めません: %2"_s.arg(path, file.errorString());

    QStringList quoted, places;
    for (const Column &column : m_table.columns) {
        quoted << Db::quoteIdentifier(column.name);
        places << u"?"_s;
    }
    const QString sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
        Db::quoteIdentifier(m_table.name), quoted.join(u", "_s), places.join(u", "_s));
    if (Db::Status status = m_insert.prepare(m_connection, sql); !status)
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
        // With no reason from take(), the reader itself stopped, so its own text explains the
        // failure.
        const QString reason = m_problem.isEmpty() ? reader.errorText() : m_problem;
        return u"%1 %2 行目: %3"_s.arg(m_table.fileName()).arg(reader.errorLine()).arg(reason);
    }
    if (!m_sawHeader)
        return u"%1: 見出しの行がありません。"_s.arg(m_table.fileName());
    *rows = m_rows;
    return {};
}

bool TableImport::fail(const QString &reason) {
    m_problem = reason;
    return false;
}

bool TableImport::take(const CsvRecord &record) {
    if (!m_sawHeader)
        return takeHeader(record);
    const int columns = int(m_table.columns.size());
    if (record.count != columns)
        return fail(u"列が %1 個あります。%2 個のはずです。"_s.arg(record.count).arg(columns));
    // A statement has to be reset before it is bound again. The old bindings survive the reset,
    // but bindValue() replaces each of them before the step.
    sqlite3_reset(m_insert.handle());
    for (int i = 0; i < columns; ++i) {
        if (!bindValue(i, record))
            return false;
    }
    // Comes after the binding, so a field that is no number or links to a missing album is
    // reported as that first.
    if (m_checkValues) {
        if (const QString problem = m_rules.problem(record); !problem.isEmpty())
            return fail(problem);
    }
    if (const int rc = sqlite3_step(m_insert.handle()); rc != SQLITE_DONE)
        return fail(insertProblem(rc, record));
    if (m_isAlbumTable)
        m_albums.insert(sqlite3_last_insert_rowid(m_connection.handle()));
    ++m_rows;
    return true;
}

bool TableImport::takeHeader(const CsvRecord &record) {
    m_sawHeader = true;
    QStringList header;
    for (int i = 0; i < record.count; ++i) {
        const std::string &name = record.fields[i];
        if (!isUtf8(name))
            return fail(notUtf8());
        header << QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    // Names and order must both match, because bindValue() picks fields and columns by position
    // alone.
    if (header != m_table.columnNames())
        return fail(
            u"見出しの行が違います。「%1」のはずです。"_s.arg(m_table.columnNames().join(u',')));
    return true;
}

bool TableImport::bindValue(int position, const CsvRecord &record) {
    sqlite3_stmt *stmt = m_insert.handle();
    const Column &column = m_table.columns[position];
    const std::string &value = record.fields[position];
    const int place = position + 1;
    if (record.isNull[position]) {
        // SQLite would fill a NULL integer primary key with a number of its own, so an empty key
        // is refused here.
        if (column.isKey)
            return fail(u"%1 が空です。"_s.arg(column.name));
        sqlite3_bind_null(stmt, place);
        return true;
    }
    if (!column.isNumber) {
        if (!isUtf8(value))
            return fail(u"%1 の値: "_s.arg(column.name) + notUtf8());
        // The parser keeps the text until the next record; the row is stored before that.
        sqlite3_bind_text(stmt, place, value.data(), int(value.size()), SQLITE_STATIC);
        return true;
    }
    qint64 number = 0;
    if (!parseInteger(value, &number))
        return fail(u"%1 の値「%2」は整数ではありません。"_s.arg(column.name, shown(value)));
    if (column.isKey && number <= 0)
        return fail(
            u"%1 の値 %2 は 1 以上の番号でなければなりません。"_s.arg(column.name).arg(number));
    // m_link is -1 for a table without a link, which no position equals. A NULL link has returned
    // above and is taken in unchecked.
    if (position == m_link && !checkLink(number))
        return false;
    sqlite3_bind_int64(stmt, place, number);
    return true;
}

// The highest number is raised before the decision, so orphans that are kept count as well: with
// album 1 stored and a track linked to 2, the caller ends up with at least 2.
bool TableImport::checkLink(qint64 album) {
    m_highestLinkedAlbum = qMax(m_highestLinkedAlbum, album);
    if (m_options.keepOrphans || m_albums.count(album))
        return true;
    return fail(u"%1 %2 のアルバムが %3 にありません。削除したアルバムの行なら "
                u"--keep-orphans を付けると取り込めます。"_s.arg(albumIdColumn())
                    .arg(album)
                    .arg(albumTableName() + u".csv"_s));
}

// The duplicate message depends on the connection returning extended result codes; a plain
// SQLITE_CONSTRAINT would fall through to the general text. The first key column supplies the
// number that is quoted back.
QString TableImport::insertProblem(int rc, const CsvRecord &record) const {
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
        for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
            if (m_table.columns[i].isKey)
                return u"%1 %2 が重複しています。"_s.arg(m_table.columns[i].name,
                                                         shown(record.fields[i]));
        }
    }
    return u"書き込めません: %1"_s.arg(m_connection.failure(rc).message());
}

} // namespace CsvTool
