#pragma once

class QApplication;

namespace Shell {

// Registers the main menu CD_MAIN and the version dialog CD_VERSION.
void registerForms();
// What every NOTAKO process sets up before its first form: Qt's own texts in
// Japanese, the application's name, the font substitutions and standard font,
// F1, and no automatic quit when a window closes (the form manager ends the
// program).
void setUpApplication(QApplication &app);

} // namespace Shell
