#pragma once

#include <functional>

class QFileDialog;

namespace tobiran {

// Runs a file dialog that is set up and ready, modally, and returns its QDialog result. Tests
// replace the runner to look at the dialog and answer it; an empty function restores exec().
int runFileDialog(QFileDialog &dialog);

using FileDialogRunner = std::function<int(QFileDialog &)>;
void setFileDialogRunner(FileDialogRunner runner);

} // namespace tobiran
