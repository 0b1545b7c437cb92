#pragma once

#include <QString>

// A start of NOTAKO in the given program directory, to its end: the backup is
// made and checked, every box it showed is printed. 0 when it started quietly.
int runStartupChild(const QString &appDir);
