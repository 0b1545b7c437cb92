/*
 * Checks the path list and the test loop on text alone, with no file on disk: one test compares
 * single paths from libraryPaths, the other hands checkLibraries two lambdas that write to a
 * shared event list.
 */
#include "librarycheck.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace miharico;

class TestLibraryCheck : public QObject {
    Q_OBJECT
private slots:
    void paths_data();
    void paths();
    void testsRunInOrderAndReportAtOnce();
};

void TestLibraryCheck::paths_data() {
    QTest::addColumn<QString>("systemDirectory");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");

    const QString wine = u"C:\\windows\\system32"_s;
    QTest::newRow("first") << wine << 0 << u"C:\\windows\\system32\\CTL3D32.DLL"_s;
    QTest::newRow("last before DAO") << wine << 7 << u"C:\\windows\\system32\\VB4JP32.DLL"_s;
    // Index 8 leaves the system directory and keeps its first three characters, "C:\", as the
    // start of the DAO folder. Its neighbours 7 and 9 show that the exception covers one index.
    QTest::newRow("DAO on the drive root")
        << wine << 8 << u"C:\\PROGRAM FILES\\COMMON FILES\\MICROSOFT SHARED\\DAO\\DAO3032.DLL"_s;
    QTest::newRow("after DAO") << wine << 9 << u"C:\\windows\\system32\\GRDKRN32.DLL"_s;
    QTest::newRow("last") << wine << 20 << u"C:\\windows\\system32\\VBDB32.DLL"_s;
    QTest::newRow("DAO follows the system drive")
        << u"D:\\WINNT\\SYSTEM32"_s << 8
        << u"D:\\PROGRAM FILES\\COMMON FILES\\MICROSOFT SHARED\\DAO\\DAO3032.DLL"_s;
    QTest::newRow("other system folder")
        << u"E:\\WIN95\\SYSTEM"_s << 14 << u"E:\\WIN95\\SYSTEM\\MSWNG300.DLL"_s;
}

void TestLibraryCheck::paths() {
    QFETCH(QString, systemDirectory);
    QFETCH(int, index);
    QFETCH(QString, expected);
    const QStringList paths = libraryPaths(systemDirectory);
    // Comes first because a failed QCOMPARE returns, so the access by index below cannot run past
    // a short list.
    QCOMPARE(paths.size(), LibraryCount);
    QCOMPARE(paths.at(index), expected);
}

// Each result is reported before the next path is tested, in label order, and
// the reported result is the test's own.
void TestLibraryCheck::testsRunInOrderAndReportAtOnce() {
    const QString system = u"C:\\windows\\system32"_s;
    QStringList events;
    int asked = 0;
    checkLibraries(
        system,
        [&](const QString &path) {
            events << u"test "_s + path;
            // Answers found for calls 0, 3, 6 and so on. The expected list derives the same
            // pattern from the index, so a skipped, repeated or reordered test breaks the match.
            return asked++ % 3 == 0;
        },
        [&](int index, bool found) {
            events << u"report %1 %2"_s.arg(index).arg(found ? u"found"_s : u"missing"_s);
        });

    QStringList expected;
    const QStringList paths = libraryPaths(system);
    for (int index = 0; index < LibraryCount; ++index) {
        expected << u"test "_s + paths.at(index);
        expected << u"report %1 %2"_s.arg(index).arg(index % 3 == 0 ? u"found"_s : u"missing"_s);
    }
    QCOMPARE(events, expected);
}

QTEST_APPLESS_MAIN(TestLibraryCheck)
#include "tst_librarycheck.moc"
