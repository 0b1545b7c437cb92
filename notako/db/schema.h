#pragma once

#include <QString>
#include <QStringList>

// The one definition of the collection database (schema.sql, built in).
namespace Schema {

QString sql();
// The four tables, in the order of the schema.
QStringList tableNames();
// Writes an empty database from the schema. Refuses (and returns false) when a
// file is already at that path: an existing database is never overwritten.
bool createDatabaseFile(const QString &path, QString *error = nullptr);

} // namespace Schema
