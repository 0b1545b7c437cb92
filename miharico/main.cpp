/*
 * Installs the Qt translation before building Form1, then runs the event loop.
 */
#include "form1.h"
#include "qttranslation.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    miharico::installQtTranslation(app);
    miharico::Form1 form;
    form.show();
    return app.exec();
}
