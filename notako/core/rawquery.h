#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <string>

namespace Db {

// A prepared statement on a raw SQLite handle, for the connections that the
// lookup index keeps of its own (the Statement class works on the program's
// shared connection); finalized when it goes out of scope.
class RawQuery {
public:
    RawQuery(sqlite3 *handle, const QString &sql) {
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~RawQuery() { sqlite3_finalize(m_stmt); }
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }
    bool next() { return step() == SQLITE_ROW; }
    // Runs a statement that gives no rows, ready to be bound and run again.
    bool run() {
        const int rc = step();
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }

    void bind(int position, qint64 value) { sqlite3_bind_int64(m_stmt, position, value); }
    void bind(int position, const std::string &text) {
        sqlite3_bind_text(m_stmt, position, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int position, const QByteArray &text) {
        sqlite3_bind_text(m_stmt, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }

    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return bytes ? std::string(bytes, std::size_t(sqlite3_column_bytes(m_stmt, column)))
                     : std::string();
    }
    QByteArray bytes(int column) const {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace Db
