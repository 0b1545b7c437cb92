/*
 * Keeps one reporter for the whole process and hands it each message, or logs a warning while none
 * is set.
 */
#include "failurereport.h"

#include <QDebug>

namespace Db {

namespace {
FailureReporter &installed() {
    static FailureReporter reporter;
    return reporter;
}
} // namespace

void setFailureReporter(FailureReporter reporter) {
    installed() = std::move(reporter);
}

void reportFailure(const QString &message) {
    if (installed())
        installed()(message);
    else
        qWarning().noquote() << message;
}

} // namespace Db
