// Writes NOTAKO's icon as PNG files, notako-SIZE.png, for the desktop entry:
// notako_iconpng FOLDER SIZE...
#include "notako/shell/appicon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[]) {
    // Drawing needs no screen: run the same offscreen on a build machine.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: notako_iconpng FOLDER SIZE...\n");
        return 2;
    }
    const QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    for (const QString &size : args.mid(2)) {
        const QString path = folder.filePath(QStringLiteral("notako-%1.png").arg(size));
        if (!AppIcon::pixmap(size.toInt()).save(path, "PNG")) {
            std::fprintf(stderr, "notako_iconpng: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
