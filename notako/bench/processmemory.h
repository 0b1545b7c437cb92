#pragma once

#include <QtGlobal>

// The memory this process holds, from /proc/self/status (0 where there is none).
namespace ProcessMemory {
qint64 residentKiB(); // now
qint64 peakKiB();     // the most it ever held
} // namespace ProcessMemory
