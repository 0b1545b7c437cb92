#pragma once

#include "report.h"

#include <QHash>
#include <QStringList>

// What the check asks of the listening totals.
enum class TotalsCheck {
    AgreeWithLog, // every album's totals are those counted from its log
    Consistent,   // each album's rows are those of one finished upkeep (a register may be open)
};

// Checks a catalogue file against the writing child's report. Empty when all
// holds: PRAGMA integrity_check is "ok"; every album, saved value, track and
// listening reported is stored (a saved value may since have been replaced by
// one the child tried after it); no add left a blank half of itself (an album
// without a track row, an empty track row, a listening without its date); the
// totals hold what `totals` asks.
// A copy (the backup) is read as it lies, so checking it leaves nothing beside it.
// With `required` at or above 0, only the report's first `required` lines must
// be present (a copy made while the child went on writing); the later lines
// only tell which values the child tried since.
QStringList checkCatalogue(const QString &path, const QList<QStringList> &report, bool asCopy,
                           qsizetype required = -1, TotalsCheck totals = TotalsCheck::AgreeWithLog);

// Every album's totals as "key:total|..." in key order (総合 last): as kept in
// 視聴合計, and as counted from 視聴日 (each key's listenings, 総合 their sum).
struct AlbumTotals {
    QHash<QString, QString> kept;
    QHash<QString, QString> counted;
    QString error;
};
AlbumTotals readTotals(const QString &path);
