#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kumorin {

class Snapshot;

// One prepared statement of a snapshot. Steps through its rows; a failure is
// recorded in the snapshot and ends the rows.
class Query {
public:
    Query(Query &&other) noexcept;
    Query &operator=(Query &&other) noexcept;
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    ~Query();

    Query &bind(int position, const QString &text); // positions count from 1
    Query &bind(int position, qint64 number);
    bool next();
    void reset(); // back before the first row, the bound values kept
    bool isNull(int column) const;
    QString text(int column) const;
    QByteArrayView utf8(int column) const; // valid until the next step
    qint64 number(int column) const;
    // The first column of the first row, or fallback when there is none.
    qint64 scalar(qint64 fallback = 0);

private:
    friend class Snapshot;
    Query(Snapshot *snapshot, sqlite3_stmt *statement);
    Snapshot *m_snapshot = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

// The collection as it stood at one moment: a read-only connection to
// ONBAKO.mdb holding one read transaction, so that every query of a report
// sees the same data while NOTAKO goes on writing through its log.
class Snapshot {
public:
    // Opens path read-only ("mode=ro": nothing is ever written to the file),
    // checks that it holds the four tables with their columns, and starts the
    // read transaction. On failure returns null and sets error to a message
    // for the user.
    static std::unique_ptr<Snapshot> open(const QString &path, QString *error);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

    Query query(const char *sql);
    Query query(const QString &sql);
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; } // for the user; empty while nothing failed
    void recordFailure(int resultCode);
    quint64 id() const { return m_id; } // tells snapshots apart, never reused

private:
    Snapshot(sqlite3 *handle, QString path);
    QString checkSchema();
    sqlite3 *m_handle = nullptr;
    QString m_path;
    QString m_error;
    quint64 m_id;
};

// The message for a database that cannot be read, in the user's words.
QString databaseMessage(int resultCode, const QString &path);

} // namespace kumorin
