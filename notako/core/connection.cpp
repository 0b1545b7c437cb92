/*
 * Opens SQLite files, runs statements on them and turns result codes into a Status with a message
 * for the user. Connection::open looks in a registry of weak pointers first, so callers that name
 * the same file share one handle, and it closes when the last of them lets go. A Statement is
 * prepared, bound and then stepped or run, in that order, and reports errors through the
 * Connection it was prepared on, which must still exist then. ScopedTransaction begins in its
 * constructor and rolls back in its destructor unless commit() succeeded.
 */
#include "connection.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Db {

namespace {
int g_busyTimeoutMs = 3000;

QHash<QString, std::weak_ptr<Connection>> &openConnections() {
    static QHash<QString, std::weak_ptr<Connection>> connections;
    return connections;
}

// Why a statement failed, in the words the user reads.
QString reasonOf(int resultCode, const QString &path, const QString &detail) {
    // The low byte of an extended code is the basic one: 517, a busy snapshot, gives 5, which is
    // SQLITE_BUSY.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Said of reads and writes alike: a lock can keep either out.
        return u"他のプログラムがデータベースを使用中です。"
               u"しばらく待ってから、もう一度やり直して下さい。"_s;
    case SQLITE_READONLY:
        return u"データベース %1 は読み取り専用のため、書き込めません。"_s.arg(path);
    case SQLITE_CANTOPEN:
        // SQLite makes its journal beside the file, so a folder that cannot be written can bring
        // the same code as a file that cannot be opened.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            return u"データベースのフォルダー %1 は読み取り専用のため、書き込めません。"_s.arg(
                QFileInfo(path).absolutePath());
        return u"データベース %1 を開けませんでした。"_s.arg(path);
    case SQLITE_FULL:
        return u"ディスクの空き容量が足りないため、書き込めませんでした。"_s;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return u"データベース %1 は壊れているか、データベースではありません。"_s.arg(path);
    case SQLITE_IOERR:
        return u"データベース %1 の読み書きに失敗しました。"_s.arg(path);
    default:
        return u"データベースのエラーです（%1）。"_s.arg(detail);
    }
}

Status::Kind kindOf(int resultCode) {
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Status::Kind::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return Status::Kind::NotOpen;
    default:
        return Status::Kind::Sql;
    }
}
} // namespace

// Read when a connection is opened; one already open keeps the wait it began with.
void Connection::setBusyTimeout(int milliseconds) {
    g_busyTimeoutMs = milliseconds;
}
int Connection::busyTimeout() {
    return g_busyTimeoutMs;
}

std::shared_ptr<Connection> Connection::open(const QString &path, Status *status, Journal journal) {
    const QString key = QFileInfo(path).absoluteFilePath();
    // An open connection is handed out as it is, and the journal asked for in this call has no
    // effect on it.
    if (auto existing = openConnections().value(key).lock()) {
        *status = Status::success();
        return existing;
    }
    // SQLite would take an empty name as a temporary database, so missing and empty paths are
    // turned away before it is asked.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        *status =
            Status::failure(Status::Kind::NotOpen, u"データベース %1 がありません。"_s.arg(path));
        return nullptr;
    }
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        *status =
            Status::failure(kindOf(rc), reasonOf(rc, key, QString::fromUtf8(sqlite3_errstr(rc))));
        // SQLite can give a handle even when opening fails, and it must be closed here because no
        // Connection owns it yet.
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, g_busyTimeoutMs);
    // Reading the schema proves the file is a database and not locked away.
    // It runs before the connection is made and before the journal is set, so
    // a file another program keeps locked costs one wait, not three.
    const int readRc =
        sqlite3_exec(handle, "PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_master;",
                     nullptr, nullptr, nullptr);
    if (readRc != SQLITE_OK) {
        *status = Status::failure(kindOf(readRc),
                                  reasonOf(readRc, key, QString::fromUtf8(sqlite3_errmsg(handle))));
        sqlite3_close(handle);
        return nullptr;
    }
    std::shared_ptr<Connection> connection(new Connection(handle, key));
    connection->m_keepsJournal = journal == Journal::AsItIs;
    // A read-only file or folder keeps its journal as it is; writes then say why they fail.
    sqlite3_stmt *mode = nullptr;
    const char *setMode =
        connection->m_keepsJournal ? "PRAGMA journal_mode" : "PRAGMA journal_mode=WAL";
    if (sqlite3_prepare_v2(handle, setMode, -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW)
        connection->m_writeAheadLog =
            qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    openConnections().insert(key, connection);
    return connection;
}

Connection::Connection(sqlite3 *handle, QString path)
    : m_handle(handle)
    , m_path(std::move(path)) {
    sqlite3_update_hook(m_handle, &Connection::updateHook, this);
}

Connection::~Connection() {
    auto &connections = openConnections();
    auto it = connections.find(m_path);
    // This connection's own entry has expired by now. One that has not belongs to a newer
    // connection on the same path and must stay.
    if (it != connections.end() && it->expired())
        connections.erase(it);
    // The log goes back into the file, which then needs no log beside it; a
    // second program still on the file keeps it in its present mode.
    if (!m_keepsJournal)
        sqlite3_exec(m_handle, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE",
                     nullptr, nullptr, nullptr);
    // With sqlite3_close_v2 the handle lives on until its last statement is finalized.
    sqlite3_close_v2(m_handle);
}

void Connection::updateHook(void *self, int, const char *, const char *table, qint64) {
    // Runs inside sqlite3_step: listeners only mark what they cached as stale.
    emit static_cast<Connection *>(self)->tableChanged(QString::fromUtf8(table));
}

// SQLite's message describes the latest call on the handle, so this has to run before another one.
Status Connection::failure(int resultCode) const {
    return Status::failure(
        kindOf(resultCode),
        reasonOf(resultCode, m_path, QString::fromUtf8(sqlite3_errmsg(m_handle))));
}

// The text may hold several statements; SQLite stops at the first that fails, and result rows are
// dropped.
Status Connection::exec(const QString &sql) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_exec(m_handle, utf8.constData(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Status::success() : failure(rc);
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_connection(other.m_connection) {}

Statement &Statement::operator=(Statement &&other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_connection = other.m_connection;
    }
    return *this;
}

Status Statement::prepare(Connection &connection, const QString &sql) {
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_connection = &connection;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()),
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        return connection.failure(rc);
    // Empty text or a mere comment compiles without an error but gives no statement.
    if (!m_stmt)
        return Status::failure(Status::Kind::Sql, u"SQL 文がありません。"_s);
    return Status::success();
}

// The counts must agree before a value is bound. Places count from 1 and the list from 0, so
// values.at(0) goes to place 1.
Status Statement::bind(const QVariantList &values) {
    const int places = sqlite3_bind_parameter_count(m_stmt);
    if (places != values.size())
        return Status::failure(
            Status::Kind::Sql,
            u"SQL 文のパラメータは %1 個ですが、値が %2 個与えられました: %3"_s.arg(places)
                .arg(values.size())
                .arg(QString::fromUtf8(sqlite3_sql(m_stmt))));
    for (int i = 0; i < places; ++i) {
        if (Status status = bind(i + 1, values.at(i)); !status)
            return status;
    }
    return Status::success();
}

// The file is opened for writing, yet query_only makes SQLite refuse changes through this handle.
// Closing the handle is left to the caller, also after a failed open.
int openForReading(const QString &path, int busyTimeoutMs, sqlite3 **handle) {
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), handle,
                                   SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_exec(*handle, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(*handle, busyTimeoutMs);
    return SQLITE_OK;
}

int bindValue(sqlite3_stmt *statement, int position, const QVariant &value) {
    if (value.isNull())
        return sqlite3_bind_null(statement, position);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, position, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, value.toDouble());
    case QMetaType::QDate:
        // A date becomes text such as 2001-02-03. SQLITE_TRANSIENT makes SQLite copy the bytes,
        // which are gone once this statement ends.
        return sqlite3_bind_text(statement, position,
                                 value.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                 SQLITE_TRANSIENT);
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, position, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }
    }
}

Status Statement::bind(int position, const QVariant &value) {
    const int rc = bindValue(m_stmt, position, value);
    return rc == SQLITE_OK ? Status::success() : m_connection->failure(rc);
}

int Statement::step() {
    return sqlite3_step(m_stmt);
}

// For statements whose rows do not matter: it steps to the end and reports what stopped it if that
// was not SQLITE_DONE.
Status Statement::run() {
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? Status::success() : m_connection->failure(rc);
}

// sqlite3_reset repeats the error of the last step, which step() has already returned, so its
// result is dropped. Clearing the bindings leaves each place NULL until it is bound again.
Status Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return Status::success();
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QVariant columnValue(sqlite3_stmt *statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, index));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, index)),
                          sqlite3_column_bytes(statement, index));
    default:
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(statement, index)),
            sqlite3_column_bytes(statement, index));
    }
}

QVariant Statement::column(int index) const {
    return columnValue(m_stmt, index);
}

qint64 Statement::columnInt64(int index) const {
    return sqlite3_column_int64(m_stmt, index);
}

// A quote inside the name is doubled: a"b becomes "a""b".
QString quoteIdentifier(const QString &name) {
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

ScopedTransaction::ScopedTransaction(Connection &connection)
    : m_connection(connection) {
    // IMMEDIATE takes the write lock at once, so a busy file shows here and not halfway through
    // the writes. The result is kept for commit() to return.
    m_begin = m_connection.exec(u"BEGIN IMMEDIATE"_s);
    m_open = m_begin.ok();
}

ScopedTransaction::~ScopedTransaction() {
    if (!m_open)
        return;
    (void)m_connection.exec(u"ROLLBACK"_s);
    emit m_connection.rolledBack(); // the data sources forget what it wrote
}

Status ScopedTransaction::commit() {
    if (!m_open)
        return m_begin;
    Status status = m_connection.exec(u"COMMIT"_s);
    // After a failed COMMIT the transaction still counts as open, so the destructor rolls it back.
    if (status)
        m_open = false;
    return status;
}

} // namespace Db
