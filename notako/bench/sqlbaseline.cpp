/*
 * Runs SQL text straight through SQLite on one connection held for the object's life. prepare
 * compiles and binds for the reading methods, which step the statement and finalize it themselves,
 * while exec hands its text over whole. They share m_error: once it is set, ok is false and later
 * calls do nothing but return empty results.
 */
#include "sqlbaseline.h"

#include <QFile>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

SqlBaseline::SqlBaseline(const QString &path) {
    // Without the create flag a missing file is an error. A handle may exist even then, and the
    // destructor closes it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        m_error = u"cannot open "_s + path;
        return;
    }
    // Another connection's lock is waited for up to 5 seconds before a statement fails.
    sqlite3_busy_timeout(m_handle, 5000);
    exec(u"PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"_s);
}

SqlBaseline::~SqlBaseline() {
    sqlite3_close(m_handle);
}

sqlite3_stmt *SqlBaseline::prepare(const QString &sql, const QVariantList &parameters) {
    sqlite3_stmt *statement = nullptr;
    if (!ok())
        return nullptr;
    if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &statement, nullptr) !=
        SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_handle)) + u": "_s + sql;
        return nullptr;
    }
    for (int i = 0; i < parameters.size(); ++i) {
        const QByteArray text = parameters.at(i).toString().toUtf8();
        // SQLite counts parameters from 1. It must copy the text, because the byte array is gone
        // before the statement is stepped.
        sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    return statement;
}

int SqlBaseline::rows(const QString &sql, int limit, const QVariantList &parameters) {
    sqlite3_stmt *statement = prepare(sql, parameters);
    if (!statement)
        return 0;
    int read = 0;
    const int columns = sqlite3_column_count(statement);
    // The limit is tested before stepping, so no row beyond it is computed.
    while ((limit < 0 || read < limit) && sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            (void)sqlite3_column_text(statement, c);
        ++read;
    }
    sqlite3_finalize(statement);
    return read;
}

void SqlBaseline::exec(const QString &sql) {
    char *message = nullptr;
    if (ok() &&
        sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        m_error = QString::fromUtf8(message) + u": "_s + sql;
        sqlite3_free(message);
    }
}

qint64 SqlBaseline::number(const QString &sql, const QVariantList &parameters) {
    sqlite3_stmt *statement = prepare(sql, parameters);
    qint64 value = 0;
    if (statement && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    // Finalizing null does nothing, so a failed prepare needs no branch and yields 0.
    sqlite3_finalize(statement);
    return value;
}

QString SqlBaseline::text(const QString &sql, const QVariantList &parameters) {
    sqlite3_stmt *statement = prepare(sql, parameters);
    QString value;
    if (statement && sqlite3_step(statement) == SQLITE_ROW)
        value =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}
