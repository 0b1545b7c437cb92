#pragma once

#include <QString>

// The child that writes until it is killed: albums and their fields through
// CD_WRITE, tracks through CD_KYOKU's grid, listenings through CD_CICYO, whose
// close brings the totals up to date; now and then it closes the album form
// (the database is let go) and opens it again. Prints "ready" once its forms are up; never returns.
int runWriter(const QString &appDir, const QString &reportPath, quint32 seed);
