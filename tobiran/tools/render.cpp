// Renders both windows to PNG files in the given folder (default: the current one).
#include "fonts.h"
#include "rform1.h"
#include "rform3.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Must precede both windows so their text is laid out with the substitutes.
    tobiran::installFontSubstitutes();
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    tobiran::RForm1 main;
    main.findChild<QLineEdit *>(u"Text2"_s)->setText(u"secret"_s);
    main.show();
    tobiran::RForm3 settings;
    settings.findChild<QLineEdit *>(u"OutputFileName"_s)->setText(u"/usr/local/bin/player"_s);
    settings.show();
    // exec() is never called, so this handles the events queued by show() before the grabs.
    QApplication::processEvents();

    // save() won't create a missing folder; if the first save fails, && skips the second and the
    // exit code is 1.
    const bool ok = main.grab().save(out.filePath(u"tobiran-rform1.png"_s)) &&
                    settings.grab().save(out.filePath(u"tobiran-rform3.png"_s));
    return ok ? 0 : 1;
}
