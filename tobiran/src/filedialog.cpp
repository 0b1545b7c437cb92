#include "filedialog.h"

#include <QFileDialog>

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

} // namespace tobiran
