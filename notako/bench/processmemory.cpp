/*
 * Picks single figures out of /proc/self/status, which is read afresh on each call.
 */
#include "processmemory.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {
qint64 statusKiB(const QByteArray &field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // From a line "VmRSS:   1234 kB" the label and blanks are cut, and the part before the next
    // blank gives 1234.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
} // namespace

qint64 ProcessMemory::residentKiB() {
    return statusKiB("VmRSS:");
}

qint64 ProcessMemory::peakKiB() {
    return statusKiB("VmHWM:");
}
