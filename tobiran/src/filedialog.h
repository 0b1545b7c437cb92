#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDialog;

namespace tobiran {

// Runs a file dialog that is set up and ready, modally, and returns its QDialog result. Tests
// replace the runner to look at the dialog and answer it; an empty function restores exec().
int runFileDialog(QFileDialog &dialog);

using FileDialogRunner = std::function<int(QFileDialog &)>;
void setFileDialogRunner(FileDialogRunner runner);

// Qt's file dialog writes its history, last folder and view into a settings file that all Qt
// programs share, and cannot be told not to. The launcher keeps nothing but its own two values:
// whatever a dialog destroyed during this object's life did to that file is undone when it goes.
// Declare it before the dialog.
class FileDialogTraceEraser {
public:
    FileDialogTraceEraser();
    ~FileDialogTraceEraser();
    FileDialogTraceEraser(const FileDialogTraceEraser &) = delete;
    FileDialogTraceEraser &operator=(const FileDialogTraceEraser &) = delete;

private:
    QString m_path;
    bool m_existed;
    QByteArray m_contents;
};

} // namespace tobiran
