#pragma once

#include <QString>

#include <functional>

// Where the data layer tells the user of a failure that no handler receives:
// a grid that cannot leave a row, a cell value the column cannot take. The
// program installs a reporter that shows a message box; without one the
// message is only written to the debug output.
namespace Db {

using FailureReporter = std::function<void(const QString &message)>;

void setFailureReporter(FailureReporter reporter);
void reportFailure(const QString &message);

} // namespace Db
