/*
 * Routes modal file dialogs through a replaceable runner, and keeps a snapshot of Qt's shared
 * settings file: the constructor takes it, the destructor compares and puts it back.
 */
#include "filedialog.h"

#include <QFile>
#include <QFileDialog>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace tobiran {

namespace {

FileDialogRunner &runner() {
    static FileDialogRunner current;
    return current;
}

} // namespace

void setFileDialogRunner(FileDialogRunner newRunner) {
    runner() = std::move(newRunner);
}

int runFileDialog(QFileDialog &dialog) {
    return runner() ? runner()(dialog) : dialog.exec();
}

FileDialogTraceEraser::FileDialogTraceEraser()
    : m_path(QSettings(QSettings::UserScope, u"QtProject"_s).fileName())
    , m_existed(QFile::exists(m_path)) {
    QFile file(m_path);
    if (m_existed && file.open(QIODevice::ReadOnly))
        m_contents = file.readAll();
}

FileDialogTraceEraser::~FileDialogTraceEraser() {
    // There was no file before, so whatever lies there now is removed rather than emptied.
    if (!m_existed) {
        QFile::remove(m_path);
        return;
    }
    QFile file(m_path);
    // Unchanged contents are left alone, which avoids a needless write.
    if (file.open(QIODevice::ReadOnly) && file.readAll() == m_contents)
        return;
    file.close();
    // Rewritten in place, so the file keeps the mode its owner gave it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(m_contents);
}

} // namespace tobiran
