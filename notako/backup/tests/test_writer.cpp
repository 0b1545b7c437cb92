// backup_test_writer SOURCE FOLDER WHEN: keeps SOURCE (a sound database file)
// as a generation in FOLDER taken at WHEN (ISO local time). Exit 0 when kept
// or unchanged, 1 when the write failed.
#include "notako/backup/generationstore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    Backup::GenerationStore store(args.at(2));
    const Db::Status status =
        store.keep(args.at(1), QDateTime::fromString(args.at(3), Qt::ISODate));
    if (!status)
        std::fprintf(stderr, "%s\n", qPrintable(status.message()));
    return status ? 0 : 1;
}
