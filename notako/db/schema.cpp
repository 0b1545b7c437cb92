#include "schema.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// The schema is a resource of this static library: it must be pulled in by hand.
static void loadSchemaResource() {
    Q_INIT_RESOURCE(schema);
}

QString Schema::sql() {
    loadSchemaResource();
    QFile file(u":/notako/db/schema.sql"_s);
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
    QFile::remove(partial);
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, schema.toUtf8().constData(), nullptr, nullptr, nullptr);
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    sqlite3_close(handle);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        return fail(message);
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return fail(u"cannot write %1"_s.arg(path));
    }
    return true;
}
