// Renders the window before and after one check against this user's prefix,
// to look at the layout: render_form1 <output folder>
#include "form1.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    miharico::Form1 form;
    form.show();
    QApplication::processEvents();
    const bool before = form.grab().save(folder + u"/miharico-before.png"_s);
    form.findChild<QPushButton *>(u"Command1"_s)->click();
    QApplication::processEvents();
    const bool after = form.grab().save(folder + u"/miharico-after.png"_s);
    if (!before || !after) {
        std::fputs("could not write the images\n", stderr);
        return 1;
    }
    return 0;
}
