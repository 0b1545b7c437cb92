/*
 * Appends tab-joined lines to a file, syncing each one, and reads them back as lists of fields.
 */
#include "report.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

// O_APPEND moves to the file's end at each write, so two children sharing one report keep each
// other's lines.
Report::Report(const QString &path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600)) {
    if (m_fd < 0)
        qFatal("cannot write the report %s", qPrintable(path));
}

Report::~Report() {
    ::close(m_fd);
}

void Report::write(const QStringList &fields) {
    const QByteArray line = fields.join(u'\t').toUtf8() + '\n';
    if (::write(m_fd, line.constData(), size_t(line.size())) != line.size() || ::fsync(m_fd) != 0)
        qFatal("cannot write the report");
}

QList<QStringList> Report::read(const QString &path) {
    QList<QStringList> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // "a\nb\n" splits into "a", "b" and an empty piece, which is skipped.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << QString::fromUtf8(line).split(u'\t');
    }
    return lines;
}
