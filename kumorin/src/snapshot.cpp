/*
 * Opens a SQLite file read-only, holds one read transaction on it and hands out prepared
 * statements. Snapshot::open() connects, begins the transaction and checks the schema, and that
 * first read settles what later queries see. A failed prepare or step is recorded in the Snapshot,
 * while the caller merely sees the rows end, so failed() has to be asked to tell an error from an
 * empty result. A Query keeps a plain pointer to its Snapshot and must not be stepped once that is
 * gone.
 */
#include "snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {

// The columns every report relies on, table by table, in their order.
struct TableColumns {
    const char *table;
    QStringList columns;
};

// i runs from 0 to 3 and is not checked. The tables are built once, at the first call.
const TableColumns &schemaTable(int i) {
    static const TableColumns tables[] = {
        {"音楽コレクション",
         {u"アルバムID"_s, u"タイトル"_s, u"ｱｰﾃｨｽﾄﾒｲ"_s, u"アーティスト名"_s, u"ジャンル"_s,
          u"レーベル"_s, u"リリース日"_s, u"収録メディア"_s, u"収録曲数"_s, u"購入日"_s,
          u"購入価格"_s, u"備考"_s}},
        {"収録曲", {u"ID"_s, u"アルバムID"_s, u"曲順"_s, u"収録曲"_s, u"コメント"_s}},
        {"視聴日", {u"日付"_s, u"アルバムID"_s, u"日付ID"_s, u"メモ"_s}},
        {"視聴合計", {u"ID"_s, u"アルバムID"_s, u"日付ID"_s, u"合計"_s}},
    };
    return tables[i];
}

constexpr int BusyTimeoutMs = 5000;

} // namespace

QString databaseMessage(int resultCode, const QString &path) {
    const QString file = u"『"_s + QDir::toNativeSeparators(path) + u"』"_s;
    // The low byte is the primary code, so extended codes land in the same case:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 255 is 5, SQLITE_BUSY.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"データベース"_s + file +
               u"は他のプログラムが使用中のため、読み込めません。\n"
               u"しばらく待ってから、もう一度やり直して下さい。"_s;
    case SQLITE_CANTOPEN:
        return u"データベース"_s + file + u"を開けませんでした。"_s;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return u"データベース"_s + file + u"は壊れているか、データベースではありません。"_s;
    default:
        return u"データベース"_s + file +
               u"を読み込めませんでした（%1）。"_s.arg(
                   QString::fromUtf8(sqlite3_errstr(resultCode)));
    }
}

Query::Query(Snapshot *snapshot, sqlite3_stmt *statement)
    : m_snapshot(snapshot)
    , m_statement(statement) {}

// The source is left with a null statement, so the statement is finalized once, by its new owner.
Query::Query(Query &&other) noexcept
    : m_snapshot(other.m_snapshot)
    , m_statement(std::exchange(other.m_statement, nullptr)) {}

// The statement held here before passes to other, whose destructor finalizes it.
Query &Query::operator=(Query &&other) noexcept {
    std::swap(m_snapshot, other.m_snapshot);
    std::swap(m_statement, other.m_statement);
    return *this;
}

Query::~Query() {
    sqlite3_finalize(m_statement);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this returns. Without a
// statement nothing is bound, so a chain of calls still works after a failed prepare.
Query &Query::bind(int position, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    if (m_statement)
        sqlite3_bind_text(m_statement, position, utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

Query &Query::bind(int position, qint64 number) {
    if (m_statement)
        sqlite3_bind_int64(m_statement, position, number);
    return *this;
}

// False means the end of the rows or a failure; the latter is recorded first.
bool Query::next() {
    if (!m_statement)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        m_snapshot->recordFailure(result);
    return false;
}

void Query::reset() {
    if (m_statement)
        sqlite3_reset(m_statement);
}

bool Query::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// The text is fetched before its length, since the fetch may convert the value and change its
// size. NULL gives a null QString.
QString Query::text(int column) const {
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return utf8 ? QString::fromUtf8(utf8, sqlite3_column_bytes(m_statement, column)) : QString();
}

// Spares the QString that text() builds, for scans over very many rows.
QByteArrayView Query::utf8(int column) const {
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(utf8, utf8 ? sqlite3_column_bytes(m_statement, column) : 0);
}

qint64 Query::number(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

qint64 Query::scalar(qint64 fallback) {
    return next() ? number(0) : fallback;
}

Snapshot::Snapshot(sqlite3 *handle, QString path)
    : m_handle(handle)
    , m_path(std::move(path)) {
    // Ids count from 1 within the process, and the atomic keeps them distinct across threads.
    static std::atomic<quint64> serial{0};
    m_id = ++serial;
}

// sqlite3_close_v2 puts off the real closing until statements still alive are finalized.
Snapshot::~Snapshot() {
    // Only a read transaction to end: nothing was written.
    sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_handle);
}

std::unique_ptr<Snapshot> Snapshot::open(const QString &path, QString *error) {
    const QFileInfo file(path);
    // Checked before SQLite is asked, so that a missing file gets its own message.
    if (!file.isFile()) {
        *error = u"データベース『"_s + QDir::toNativeSeparators(path) +
                 u"』が見つかりません。\nソラミクレポートは、ノタコと同じフォルダーにある"
                 u"ONBAKO.mdb を読み込みます。"_s;
        return nullptr;
    }
    // Read-only through the URI as well as the flags; a file name with ? or #
    // is escaped by the URL.
    const QByteArray uri =
        QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded).toUtf8() +
        "?mode=ro";
    sqlite3 *handle = nullptr;
    const int opened =
        sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (opened != SQLITE_OK) {
        *error = databaseMessage(opened, path);
        // SQLite usually hands back a handle even when opening fails, and it has to be closed.
        sqlite3_close_v2(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    // From here the snapshot owns the handle, so the early returns below close it.
    std::unique_ptr<Snapshot> snapshot(new Snapshot(handle, path));
    if (sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = databaseMessage(sqlite3_errcode(handle), path);
        return nullptr;
    }
    // The first read fixes the snapshot; the schema check is that read.
    const QString problem = snapshot->checkSchema();
    if (!problem.isEmpty()) {
        *error = problem;
        return nullptr;
    }
    return snapshot;
}

// Returns an empty text when the tables fit. Further columns or another order are accepted.
QString Snapshot::checkSchema() {
    for (int i = 0; i < 4; ++i) {
        const TableColumns &table = schemaTable(i);
        Query columns = query(u"SELECT name FROM pragma_table_info(?)"_s);
        columns.bind(1, QString::fromUtf8(table.table));
        QStringList found;
        while (columns.next())
            found << columns.text(0);
        // Must come before the check for no columns: a failed read also finds none and would be
        // reported as a missing table.
        if (failed())
            return m_error;
        const QString name = QString::fromUtf8(table.table);
        if (found.isEmpty())
            return u"データベース『"_s + QDir::toNativeSeparators(m_path) +
                   u"』はノタコのデータベースではありません。\n表「"_s + name +
                   u"」がありません。"_s;
        for (const QString &column : table.columns) {
            if (!found.contains(column))
                return u"データベース『"_s + QDir::toNativeSeparators(m_path) +
                       u"』はノタコのデータベースではありません。\n表「"_s + name + u"」に列「"_s +
                       column + u"」がありません。"_s;
        }
    }
    return {};
}

// After a failed prepare the Query holds no statement, and its next() returns false at once.
Query Snapshot::query(const char *sql) {
    sqlite3_stmt *statement = nullptr;
    const int prepared = sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr);
    if (prepared != SQLITE_OK)
        recordFailure(prepared);
    return Query(this, statement);
}

Query Snapshot::query(const QString &sql) {
    return query(sql.toUtf8().constData());
}

// The first failure is kept, as later ones may merely follow from it.
void Snapshot::recordFailure(int resultCode) {
    if (m_error.isEmpty())
        m_error = databaseMessage(resultCode, m_path) + u"\n"_s +
                  QString::fromUtf8(sqlite3_errmsg(m_handle));
}

} // namespace kumorin
