#include "librarycheck.h"

using namespace Qt::StringLiterals;

namespace miharico {

const QStringList &libraryFileNames() {
    static const QStringList names = {
        u"CTL3D32.DLL"_s,  u"MFC40.DLL"_s,    u"MFC40LOC.DLL"_s, u"MSVCRT20.DLL"_s,
        u"MSVCRT40.DLL"_s, u"OLEPRO32.DLL"_s, u"VB40032.DLL"_s,  u"VB4JP32.DLL"_s,
        u"DAO3032.DLL"_s,  u"GRDKRN32.DLL"_s, u"MSJINT32.DLL"_s, u"MSJT3032.DLL"_s,
        u"MSJTER32.DLL"_s, u"MSRD2X32.DLL"_s, u"MSWNG300.DLL"_s, u"ODBCJI32.DLL"_s,
        u"ODBCJT32.DLL"_s, u"ODBCTL32.DLL"_s, u"VBAJET32.DLL"_s, u"VBAR2232.DLL"_s,
        u"VBDB32.DLL"_s,
    };
    return names;
}

QStringList libraryPaths(const QString &systemDirectory) {
    // The DAO folder is a fixed text on the system directory's drive root; it is
    // deliberately not looked up, so a shared folder moved elsewhere counts as missing.
    const QString daoFolder =
        systemDirectory.left(3) + u"PROGRAM FILES\\COMMON FILES\\MICROSOFT SHARED\\DAO"_s;
    QStringList paths;
    paths.reserve(LibraryCount);
    const QStringList &names = libraryFileNames();
    for (int index = 0; index < LibraryCount; ++index) {
        const QString &folder = index == DaoIndex ? daoFolder : systemDirectory;
        paths.append(folder + u'\\' + names.at(index));
    }
    return paths;
}

void checkLibraries(const QString &systemDirectory, const PathTest &fileExists,
                    const ResultSink &report) {
    const QStringList paths = libraryPaths(systemDirectory);
    for (int index = 0; index < paths.size(); ++index)
        report(index, fileExists(paths.at(index)));
}

} // namespace miharico
