/*
 * Holds the one process-wide mutex for password work, created on first use.
 */
#include "passwordwork.h"

namespace tobiran {

QMutex &passwordWorkLock() {
    static QMutex lock;
    return lock;
}

} // namespace tobiran
