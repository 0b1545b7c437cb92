/*
 * Starts the Qt application, installs translation and font substitutes before the main window is
 * built, and runs until the event loop ends.
 */
#include "fonts.h"
#include "qttranslation.h"
#include "rform1.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    tobiran::installQtTranslation(app);
    QApplication::setApplicationName(u"TOBIRAN"_s);
    tobiran::installFontSubstitutes();

    tobiran::RForm1 window;
    window.show();
    return QApplication::exec();
}
