#pragma once

#include <QStringList>

namespace kumorin {

// KUMORIN.exe --report NAME [options] --pdf FILE | --csv FILE: writes one
// report without a window. Returns the exit code: 0 written, 1 the database or
// the file failed, 2 the command line is wrong. --help lists the options.
int runCommandLine(const QStringList &arguments);

// ONBAKO.mdb beside the program, the database that NOTAKO keeps.
QString defaultDatabasePath();

} // namespace kumorin
