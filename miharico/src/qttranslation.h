#pragma once

class QCoreApplication;

namespace miharico {

// Qt's own texts (standard dialogs and buttons) in Japanese like the window's own, whatever the
// machine's locale. Without the translation file they stay in English and the checker starts all
// the same.
void installQtTranslation(QCoreApplication &app);

} // namespace miharico
