/*
 * Turns a stored path into a detached process, after ruling out an unset value and anything but an
 * absolute path to an existing file.
 */
#include "programstart.h"

#include "launchersettings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tobiran {

StartResult startProgram(const QString &path) {
    if (path == notSetText() || path.isEmpty())
        return StartResult::NotChosen;
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile())
        return StartResult::Failed;
    // The path is passed apart from the arguments, so spaces in it split nothing.
    return QProcess::startDetached(QDir::fromNativeSeparators(path), {}) ? StartResult::Started
                                                                         : StartResult::Failed;
}

} // namespace tobiran
