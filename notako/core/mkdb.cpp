// Writes an empty collection database at the given path unless a file is
// already there. Used by the build and the set-up, never by NOTAKO itself.
#include "schema.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: notako_mkdb PATH/ONBAKO.mdb\n");
        return 2;
    }
    const QString path = args.at(1);
    if (QFileInfo::exists(path))
        return 0;
    QString error;
    if (!Schema::createDatabaseFile(path, &error)) {
        std::fprintf(stderr, "notako_mkdb: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("notako_mkdb: wrote an empty %s\n", qPrintable(path));
    return 0;
}
