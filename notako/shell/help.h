#pragma once

class QApplication;
class QTextBrowser;

// F1 in any NOTAKO window opens the help file (HelpFilePath) at its contents.
namespace Help {

// Installs the application-wide F1 handling.
void install(QApplication &app);
// Posts F1 to the program's active window without waiting: what every help
// button and the help menu item do.
void sendF1();
// Opens the help file at its contents; a missing file is reported in a box.
void openContents();
// The help window (objectName "HelpWindow"), once it was opened; else nullptr.
QTextBrowser *window();

} // namespace Help
