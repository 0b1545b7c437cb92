#pragma once

#include "generationstore.h"

#include <QDateTime>
#include <QString>

// Puts a generation back in the place of the database. The generation is
// written out and checked first; then the database as it is now is kept as a
// generation (or, when it is damaged, set aside in the generations folder);
// only then the checked file is renamed over it, while no program has it open.
namespace Backup::Restore {

enum class Outcome {
    Restored,
    NotakoRuns,    // another NOTAKO holds the running marker
    DatabaseInUse, // another program has the database open
    Damaged,       // the generation fails its checksum or its integrity check
    Failed,        // a write failed (the disk is full, a folder is read-only)
};

struct Result {
    Outcome outcome = Outcome::Failed;
    QString detail; // why, for a terminal; not shown in a window
};

Result restore(const QString &databasePath, const QString &backupDir, const Generation &generation,
               const QDateTime &now);

// The leftover of a restore that was killed, beside the database.
QString partialPath(const QString &databasePath);

// What the user is told. `fromNotako`: the running NOTAKO asks, so the one in
// the way is another one.
QString message(const Result &result, const Generation &generation, bool fromNotako);
// "2026年12月19日 21:04"
QString shownDate(const QDateTime &taken);

} // namespace Backup::Restore
