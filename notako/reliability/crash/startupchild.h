#pragma once

#include <QList>
#include <QString>

// A start of NOTAKO in the given program directory, to its end: the backup is
// made and checked, then the listening-date register is opened and closed for
// each album given (its totals upkeep runs), every box shown is printed. 0 when
// it started and closed quietly.
int runStartupChild(const QString &appDir, const QList<qint64> &registers = {});
