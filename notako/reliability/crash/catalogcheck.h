#pragma once

#include "report.h"

#include <QStringList>

// Checks a catalogue file against the writing child's report. Empty when all
// holds: PRAGMA integrity_check is "ok"; every album, saved value, track and
// listening reported is stored (a saved value may since have been replaced by
// one the child tried after it); every total agrees with the listening log.
// A copy (the backup) is read as it lies, so checking it leaves nothing beside it.
// With `required` at or above 0, only the report's first `required` lines must
// be present (a copy made while the child went on writing); the later lines
// only tell which values the child tried since.
QStringList checkCatalogue(const QString &path, const QList<QStringList> &report, bool asCopy,
                           qsizetype required = -1);
