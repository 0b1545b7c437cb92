/*
 * Turns the built-in SQL text into databases: a new file gets the whole text, an existing one only
 * the index statements it lacks. Both paths start from sql(), and the index statements are cut out
 * of that same text, so an index added to the schema reaches old files without a second list to
 * keep. Each path opens its own SQLite handle and closes it before returning; no state is shared
 * between calls.
 */
#include "schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// The schema is a resource of this static library: it must be pulled in by hand.
static void loadSchemaResource() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this function at global scope.
    Q_INIT_RESOURCE(schema);
}

QString Schema::sql() {
    loadSchemaResource();
    QFile file(u":/notako/core/schema.sql"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList Schema::tableNames() {
    return {u"音楽コレクション"_s, u"収録曲"_s, u"視聴日"_s, u"視聴合計"_s};
}

bool Schema::createDatabaseFile(const QString &path, QString *error) {
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (QFileInfo::exists(path))
        return fail(u"a file is already at %1"_s.arg(path));
    const QString schema = sql();
    if (schema.isEmpty())
        return fail(u"the built-in schema is missing"_s);

    // Build beside the target and rename at the end, so a half-written file is
    // never mistaken for a database.
    const QString partial = path + u".partial"_s;
    // What a broken-off run left here would otherwise be opened as it is, and the schema would run
    // on top of it.
    QFile::remove(partial);
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, schema.toUtf8().constData(), nullptr, nullptr, nullptr);
    // The message belongs to the handle, so it is copied before the close.
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    sqlite3_close(handle);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        return fail(message);
    }
    // QFile::rename does not overwrite, so a file that appeared at the path since the first check
    // is kept and the call fails.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return fail(u"cannot write %1"_s.arg(path));
    }
    return true;
}

namespace {

// Each CREATE INDEX statement of the schema, by the index's name.
QList<std::pair<QString, QString>> schemaIndexes() {
    // A statement must start its line and runs to the first semicolon, over several lines if need
    // be. The captured name is looked up as written, so the schema has to leave index names
    // unquoted; CREATE UNIQUE INDEX and IF NOT EXISTS do not match.
    static const QRegularExpression statement(u"^CREATE INDEX (\\S+) ON [^;]*;"_s,
                                              QRegularExpression::MultilineOption);
    QList<std::pair<QString, QString>> indexes;
    const QString schema = Schema::sql();
    for (auto it = statement.globalMatch(schema); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        indexes.append({match.captured(1), match.captured(0)});
    }
    return indexes;
}

// Indexes of earlier schemas that a wider one now serves.
const QStringList &replacedIndexes() {
    static const QStringList names = {u"視聴日_アルバムID_日付"_s};
    return names;
}

bool hasIndex(sqlite3 *handle, const QString &name) {
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = name.toUtf8();
    bool found = false;
    if (sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC) == SQLITE_OK)
        found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

} // namespace

QStringList Schema::indexNames() {
    QStringList names;
    for (const auto &[name, statement] : schemaIndexes())
        names << name;
    return names;
}

// The caller must pass a list for `added`, while `error` may be null.
bool Schema::addMissingIndexes(const QString &path, QStringList *added, QString *error) {
    sqlite3 *handle = nullptr;
    const auto finish = [&handle, error](bool ok) {
        // Read before the close, while the handle still holds the error of the last call.
        if (!ok && error)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        return ok;
    };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        return finish(false);
    sqlite3_busy_timeout(handle, 5000);
    QStringList statements;
    for (const auto &[name, statement] : schemaIndexes()) {
        if (!hasIndex(handle, name)) {
            statements << statement;
            *added << name;
        }
    }
    for (const QString &name : replacedIndexes()) {
        if (hasIndex(handle, name))
            statements << u"DROP INDEX \"%1\";"_s.arg(name);
    }
    if (statements.isEmpty())
        return finish(true);
    // Each statement brings its own semicolon, so they join without a separator. IMMEDIATE takes
    // the write lock at the start, waiting up to the five seconds set above. An error stops the
    // script before COMMIT, and closing the handle then rolls everything back, dropped indexes
    // included.
    const QString script = u"BEGIN IMMEDIATE;"_s + statements.join(QString()) + u"COMMIT;"_s;
    const bool built =
        sqlite3_exec(handle, script.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Beside a write-ahead log, the new indexes went through it: at a million
    // albums half a gigabyte, which would otherwise lie beside the file for
    // the whole session.
    if (built)
        sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    // The checkpoint's outcome is not looked at: the indexes are committed by then, whether or not
    // the log could be emptied.
    return finish(built);
}
