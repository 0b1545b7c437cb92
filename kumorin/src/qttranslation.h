#pragma once

class QApplication;

namespace kumorin {

// Japanese for Qt's own texts too (the print dialog, the page setup, the file
// dialog of PDF保存): loads qtbase_ja from Qt's translations and makes Japanese
// the default locale. A missing translation leaves those texts in English.
void useJapanese(QApplication &app);

} // namespace kumorin
