#pragma once

#include <QList>
#include <QString>

// The hostile texts every text box, combo, grid cell and search is tried
// with, each beside a near miss: a text an inexact search or a careless
// store would take for it (one character less, normalised, trimmed, a
// wildcard's match).
struct HostileText {
    const char *kind;
    QString value;
    QString nearMiss;
};
QList<HostileText> hostileTexts();

// The rows of a QTest _data function: column "value", and "nearMiss" when asked.
void addHostileTextRows(bool withNearMiss = false);
