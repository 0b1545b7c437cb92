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

// The names of the schema's indexes, in its order.
QStringList indexNames();
// Gives an existing database the schema's indexes that it lacks (a file
// written by an earlier version) and drops the ones the schema has replaced,
// in one transaction. True when nothing was missing or all was added.
// `added` names what was missing (and, on a failure, is still missing).
bool addMissingIndexes(const QString &path, QStringList *added, QString *error = nullptr);

} // namespace Schema
