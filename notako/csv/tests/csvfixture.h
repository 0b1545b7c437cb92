#pragma once
// What the notako-csv tests share: statements on a database, a dump of
// everything it holds, export and import with no progress line, and a small
// collection.
#include "notako/csv/exporter.h"

#include <QStringList>
#include <QVariantList>

extern const QStringList Files; // the four files of an export, albums first

// Runs one statement on a database with the values bound to ?1, ?2, ...
void run(const QString &path, const QString &sql, const QVariantList &values = {});
// Every row of every table with its storage types, in key order.
QStringList dump(const QString &path);
// Albums with every column but the number given, in the table's order.
void insertAlbums(const QString &database, const QList<QVariantList> &albums);
QByteArray readAll(const QString &path);
void append(const QString &path, const QByteArray &bytes);
QString exportTo(const QString &database, const QString &folder,
                 CsvTool::ExportReport *report = nullptr);
QString importFrom(const QString &database, const QString &folder, bool keepOrphans = false);
// Two albums, a track, a listening and its total; album 1's remark spans two
// lines, so the rows after it stand one line lower than their record number.
void fillSmallCollection(const QString &database);
qint64 lineCount(const QString &path);
// An export whose files were changed by hand: no manifest vouches for them.
void forgetManifest(const QString &folder);
