#pragma once

#include "status.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace Db {

// The program's one connection to a database file, shared by every data source
// on it. Opened shared (never exclusive), never created, with a busy timeout so
// a second program can work on the same file. Write-ahead logging lets other
// programs read while NOTAKO writes and the other way round; when the last
// user lets go, the log is written back so the file stands alone again.
class Connection : public QObject {
    Q_OBJECT
public:
    // How open() treats the file's journal.
    enum class Journal {
        WriteAhead, // write-ahead logging while open, written back when the last user lets go
        AsItIs,     // kept as the file has it: a session that commits nothing leaves every byte
    };
    // The open connection to `path`, opened on first use. A missing file, a
    // file that is not a database and a file locked by another program fail.
    static std::shared_ptr<Connection> open(const QString &path, Status *status,
                                            Journal journal = Journal::WriteAhead);
    // How long a statement waits for another program's lock, in milliseconds.
    static void setBusyTimeout(int milliseconds);
    static int busyTimeout();

    ~Connection() override;
    sqlite3 *handle() const { return m_handle; }
    const QString &path() const { return m_path; }

    // A failure status from an SQLite result code, said in Japanese: what
    // blocks a write (another program, a read-only file or folder, a full disk).
    Status failure(int resultCode) const;
    // Runs statements that return no rows.
    Status exec(const QString &sql);
    // Whether the file uses write-ahead logging (it does unless it may not be written).
    bool usesWriteAheadLog() const { return m_writeAheadLog; }

signals:
    // A row of `table` was inserted, updated or deleted through this connection.
    void tableChanged(const QString &table);
    // A transaction was rolled back: what was written in it is gone again.
    void rolledBack();

private:
    Connection(sqlite3 *handle, QString path);
    static void updateHook(void *self, int operation, const char *database, const char *table,
                           qint64 rowid);
    sqlite3 *m_handle;
    QString m_path;
    bool m_writeAheadLog = false;
    bool m_keepsJournal = false;
};

// A connection of the program's own that only reads the file at `path`
// (a reader with a snapshot of its own, a worker thread's). Opened read-write
// but querying only: a read-only connection that held a snapshot while another
// program wrote kept the program's main connection from emptying the log for
// its whole busy timeout. The SQLite result code; *handle is to be closed.
int openForReading(const QString &path, int busyTimeoutMs, sqlite3 **handle);

// A value bound to, or read from, a statement: null, integers, reals, text
// (dates as ISO text), blobs.
int bindValue(sqlite3_stmt *statement, int position, const QVariant &value);
QVariant columnValue(sqlite3_stmt *statement, int index);

// One prepared statement; finalized when it goes out of scope.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;

    Status prepare(Connection &connection, const QString &sql);
    // Binds values to ?1, ?2, ... (null, integers, reals, text, dates as ISO
    // text); one value for each placeholder, or the statement fails.
    Status bind(const QVariantList &values);
    Status bind(int position, const QVariant &value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs the statement to its end; a failure status when a step fails.
    Status run();
    Status reset();

    int columnCount() const;
    QVariant column(int index) const;
    qint64 columnInt64(int index) const;
    sqlite3_stmt *handle() const { return m_stmt; }
    Connection *connection() const { return m_connection; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    Connection *m_connection = nullptr;
};

// Quotes an identifier for SQL text.
QString quoteIdentifier(const QString &name);

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() succeeded.
class ScopedTransaction {
public:
    explicit ScopedTransaction(Connection &connection);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction &) = delete;
    ScopedTransaction &operator=(const ScopedTransaction &) = delete;
    const Status &beginStatus() const { return m_begin; }
    Status commit();

private:
    Connection &m_connection;
    Status m_begin;
    bool m_open = false;
};

} // namespace Db
