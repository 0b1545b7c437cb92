#pragma once

#include <QString>

namespace tobiran {

enum class StartResult { Started, NotChosen, Failed };

// Starts the program at the stored path as a new process: no shell, no arguments, not waited
// for. A path that is not absolute (such as "ERROR") is never looked up on the search path.
StartResult startProgram(const QString &path);

} // namespace tobiran
