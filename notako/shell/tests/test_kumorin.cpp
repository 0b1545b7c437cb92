// Records that it was started: one file per start in its working directory,
// holding the number of arguments it was given, written whole or not at all.
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QSaveFile marker(QDir::current().filePath(
        QStringLiteral("started-%1.txt").arg(QCoreApplication::applicationPid())));
    if (!marker.open(QIODevice::WriteOnly))
        return 1;
    marker.write(QByteArray::number(argc - 1));
    return marker.commit() ? 0 : 1;
}
