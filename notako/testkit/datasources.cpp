/*
 * Lets tests reach a collection database in three ways: through the program's own data source,
 * through a raw read-only SQLite connection, and through an sqlite3 shell in another process. The
 * first two serve to check what the database holds. The shell instead stays open between calls, so
 * a transaction begun in one call is still held in the next.
 */
#include "datasources.h"

#include <QDebug>
#include <QFile>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

std::unique_ptr<Db::DataSource> openSource(const TestAppDir &dir, const QString &recordSource,
                                           const QVariantList &parameters) {
    auto source = std::make_unique<Db::DataSource>(u"Data1"_s);
    source->setDatabaseName(dir.databasePath());
    source->setRecordSource(recordSource);
    source->setParameters(parameters);
    if (const Db::Status status = source->refresh(); !status)
        qWarning().noquote() << "refresh failed:" << status.message();
    return source;
}

QString fieldText(const Db::DataSource &source, const QString &field) {
    const auto value = source.value(field);
    return value ? value.value().toString() : u"<error: "_s + value.status().message() + u'>';
}

// A failed open, a failed prepare and a query without rows all end in the same empty text, so a
// test cannot tell them apart here.
QString scalarIn(const QString &databasePath, const QString &sql) {
    sqlite3 *handle = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &handle, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    // Also needed after a failed open, since SQLite usually hands back a handle even then.
    sqlite3_close(handle);
    return value;
}

OtherProgram::OtherProgram(const QString &databasePath) {
    m_shell.setProcessChannelMode(QProcess::MergedChannels);
    m_shell.start(u"sqlite3"_s, {u"-batch"_s, databasePath});
    if (!m_shell.waitForStarted(5000))
        qWarning("the sqlite3 shell did not start");
    (void)run(u".timeout 2000"_s);
}

OtherProgram::~OtherProgram() {
    // Ends a transaction a test left open; without one the shell's complaint goes unread.
    m_shell.write("ROLLBACK;\n.quit\n");
    m_shell.closeWriteChannel();
    if (!m_shell.waitForFinished(5000))
        m_shell.kill();
}

void OtherProgram::send(const QString &sql) {
    m_shell.write(sql.toUtf8() + '\n');
    m_shell.waitForBytesWritten(5000);
}

// Follows the statements with a SELECT of a numbered mark and reads until that mark comes back:
// the constructor's call waits for done-1, the next for done-2. Errors arrive in the same stream
// because the channels are merged. Output left by an earlier send() is read here too, so its error
// makes this call return false.
bool OtherProgram::run(const QString &sql) {
    const QByteArray mark = "done-" + QByteArray::number(++m_done);
    m_shell.write(sql.toUtf8() + "\nSELECT '" + mark + "';\n");
    QByteArray seen;
    while (!seen.contains(mark)) {
        // The ten seconds apply to each wait, not to the whole run.
        if (!m_shell.waitForReadyRead(10000))
            return false;
        seen += m_shell.readAll();
    }
    if (seen.contains("Error") || seen.contains("error"))
        qWarning().noquote() << "sqlite3:" << QString::fromUtf8(seen);
    return !seen.contains("Error") && !seen.contains("error");
}
