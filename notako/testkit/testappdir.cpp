/*
 * Builds a throwaway program directory for a test and runs plain SQL on its database. Construction
 * creates the database and then sets the process-wide paths; destruction resets them. As those
 * values are shared by the whole process, two overlapping fixtures would disturb each other: the
 * later one redirects the paths, and whichever goes first resets them for both.
 */
#include "testappdir.h"

#include "notako/core/schema.h"
#include "notako/shell/processvalues.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
// Runs every statement in the text and gathers the first column of all rows across them: "SELECT
// 1; SELECT 2" gives "1|2", or "1" with firstOnly. Bad SQL ends the test process through qFatal.
QString runQuery(const QString &dbPath, const QString &sql, bool firstOnly) {
    sqlite3 *handle = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &handle, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        qFatal("cannot open %s", qPrintable(dbPath));
    }
    // Waits up to two seconds for a lock held by another connection before the statement fails.
    sqlite3_busy_timeout(handle, 2000);
    QStringList values;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    while (tail && *tail) {
        sqlite3_stmt *stmt = nullptr;
        // SQLite moves tail past the statement it compiled, which is what advances the loop.
        if (sqlite3_prepare_v2(handle, tail, -1, &stmt, &tail) != SQLITE_OK)
            qFatal("bad test SQL %s: %s", qPrintable(sql), sqlite3_errmsg(handle));
        // Only blanks or a comment were left, which compile to no statement.
        if (!stmt)
            break;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (sqlite3_column_count(stmt) > 0) {
                values << (sqlite3_column_type(stmt, 0) == SQLITE_NULL
                               ? u"<null>"_s
                               : QString::fromUtf8(
                                     reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
            }
        }
        if (rc != SQLITE_DONE)
            qFatal("test SQL failed %s: %s", qPrintable(sql), sqlite3_errmsg(handle));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    if (firstOnly)
        return values.isEmpty() ? QString() : values.first();
    return values.join(u'|');
}
} // namespace

TestAppDir::TestAppDir() {
    if (!m_dir.isValid())
        return;
    QString error;
    m_valid = Schema::createDatabaseFile(databasePath(), &error);
    if (!m_valid)
        qWarning("cannot make a test database: %s", qPrintable(error));
    // The reset must come before the assignments, or it would wipe them.
    ProcessValues::resetAll();
    ProcessValues::AppDir = QDir::toNativeSeparators(m_dir.path());
    ProcessValues::DatabasePath = databasePath();
    ProcessValues::BackupDir = filePath(u"Back Up"_s);
    ProcessValues::HelpFilePath = filePath(u"NOTAKO.HLP"_s);
}

TestAppDir::~TestAppDir() {
    ProcessValues::resetAll();
}

QString TestAppDir::databasePath() const {
    return filePath(u"ONBAKO.mdb"_s);
}

QString TestAppDir::filePath(const QString &name) const {
    return m_dir.filePath(name);
}

void TestAppDir::exec(const QString &sql) const {
    runQuery(databasePath(), sql, false);
}

QString TestAppDir::column(const QString &sql) const {
    return runQuery(databasePath(), sql, false);
}

QString TestAppDir::scalar(const QString &sql) const {
    return runQuery(databasePath(), sql, true);
}
