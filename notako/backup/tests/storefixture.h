#pragma once

#include "notako/backup/generationstore.h"
#include "notako/testkit/testappdir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Helpers of the generation tests: databases that change a little, their
// checked copies, and what a store holds.
namespace StoreFixture {

using Backup::GenerationStore;

// Adds `albums` albums with incompressible remarks of `remarkBytes` each, and
// some listening dates.
void addAlbums(const QString &database, int albums, int remarkBytes = 64);
// Changes a few rows, as a day's use does.
void editADay(const QString &database, int day);
// A checked copy of the database, as the start-up leaves in Back Up.
QString checkedCopy(const QString &database, const QString &copy);
QByteArray fileHash(const QString &path);
// The generation's file, extracted; empty when it cannot be.
QByteArray extractedHash(const Backup::GenerationStore &store, const Backup::Generation &generation,
                         const QString &scratch);
// Files in the folder that a finished write never leaves: partial files and
// packs that no generation uses.
QStringList leftovers(const Backup::GenerationStore &store);

// A collection, its store, and the files a trial passes between them.
struct Trial {
    TestAppDir app;
    QTemporaryDir scratch;
    GenerationStore store{scratch.filePath(QStringLiteral("Generations"))};
    const QString copy = scratch.filePath(QStringLiteral("backup.mdb"));
    const QString out = scratch.filePath(QStringLiteral("out.mdb"));
    // The checked copy of the collection as it is now, as the start-up makes it.
    bool takeCopy() { return !checkedCopy(app.databasePath(), copy).isEmpty(); }
};

} // namespace StoreFixture
