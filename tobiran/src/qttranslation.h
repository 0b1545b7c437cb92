#pragma once

class QCoreApplication;

namespace tobiran {

// Qt's own texts (the file dialog, a text box's context menu) in Japanese, whatever the machine's
// locale: Qt's Japanese translation, and Japanese as the default locale, in which the file dialog
// names the types of the files it lists. Without the translation file Qt's texts stay in English
// and the launcher starts all the same.
void installQtTranslation(QCoreApplication &app);

} // namespace tobiran
