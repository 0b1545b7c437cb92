#pragma once

#include "librarycheck.h"

#include <QString>

namespace miharico {

// The system directory text and the file test that goes with it.
struct SystemDirectory {
    QString path;
    PathTest fileExists;
};

// Asked afresh at every check, so that a change on disk shows at the next press.
using SystemDirectorySource = std::function<SystemDirectory()>;

// On Windows the real system directory. Elsewhere the system directory of the
// user's Wine prefix, "C:\windows\system32", with every path resolved inside it.
SystemDirectory platformSystemDirectory();

} // namespace miharico
