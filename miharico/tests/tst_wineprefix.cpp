/*
 * Builds small prefixes in temporary folders and compares the host path that resolveWinePath
 * returns, then checks how winePrefixDir chooses a prefix from WINEPREFIX and HOME. The
 * environment is shared by the whole process, so it is saved when the test object is made and put
 * back after each row. The layouts rely on symbolic links and on a file system that distinguishes
 * letter case.
 */
#include "fixture.h"
#include "wineprefix.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace miharico;

class TestWinePrefix : public QObject {
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
    void prefixFromEnvironment_data();
    void prefixFromEnvironment();
    void cleanup();

private:
    // Read while the object is constructed, before a test can change the variables. A null array
    // records that WINEPREFIX was not set.
    QByteArray m_savedPrefix = qgetenv("WINEPREFIX");
    QByteArray m_savedHome = qgetenv("HOME");
};

void TestWinePrefix::resolve_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links"); // pairs: target, link
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("expected"); // relative to the prefix; empty: not found

    const QString sys = u"C:\\windows\\system32\\CTL3D32.DLL"_s;
    QTest::newRow("drive_c without dosdevices")
        << QStringList{u"drive_c/windows/system32/CTL3D32.DLL"_s} << QStringList{} << sys
        << u"drive_c/windows/system32/CTL3D32.DLL"_s;
    QTest::newRow("every component in other case")
        << QStringList{u"drive_c/WINDOWS/System32/ctl3d32.dll"_s} << QStringList{} << sys
        << u"drive_c/WINDOWS/System32/ctl3d32.dll"_s;
    QTest::newRow("exact spelling preferred")
        << QStringList{u"drive_c/w/ctl3d32.dll"_s, u"drive_c/w/CTL3D32.DLL"_s} << QStringList{}
        << u"C:\\w\\ctl3d32.dll"_s << u"drive_c/w/ctl3d32.dll"_s;
    // The link target is relative to the dosdevices folder. The expected path keeps
    // "dosdevices/c:" because the link is followed but not replaced by its target.
    QTest::newRow("through the c: link") << QStringList{u"drive_c/windows/system32/CTL3D32.DLL"_s}
                                         << QStringList{u"../drive_c"_s, u"dosdevices/c:"_s} << sys
                                         << u"dosdevices/c:/windows/system32/CTL3D32.DLL"_s;
    // The link leads to a folder without "windows", and the file in drive_c must not be used as a
    // second choice.
    QTest::newRow("c: link wins over drive_c")
        << QStringList{u"drive_c/windows/system32/CTL3D32.DLL"_s, u"other/readme.txt"_s}
        << QStringList{u"../other"_s, u"dosdevices/c:"_s} << sys << QString();
    // A dangling link does not count as existing but is still a link, so driveRoot gives no folder
    // instead of falling back to drive_c.
    QTest::newRow("dangling c: link")
        << QStringList{u"drive_c/windows/system32/CTL3D32.DLL"_s}
        << QStringList{u"../nowhere"_s, u"dosdevices/c:"_s} << sys << QString();
    QTest::newRow("other drive through its link")
        << QStringList{u"data/Dao/DAO3032.DLL"_s} << QStringList{u"../data"_s, u"dosdevices/d:"_s}
        << u"D:\\DAO\\DAO3032.DLL"_s << u"dosdevices/d:/Dao/DAO3032.DLL"_s;
    // The fallback without a link applies to C: alone, so neither a drive_d folder nor the copy in
    // drive_c is accepted.
    QTest::newRow("other drive without a link")
        << QStringList{u"drive_d/DAO3032.DLL"_s, u"drive_c/DAO3032.DLL"_s} << QStringList{}
        << u"D:\\DAO3032.DLL"_s << QString();
    // With no files or links to create, the prefix folder itself is never made.
    QTest::newRow("missing prefix") << QStringList{} << QStringList{} << sys << QString();
    QTest::newRow("missing file") << QStringList{u"drive_c/windows/system32/MFC40.DLL"_s}
                                  << QStringList{} << sys << QString();
    // "windows" is found as a file, so the search stops when "system32" would have to be looked up
    // inside it.
    QTest::newRow("folder component is a file")
        << QStringList{u"drive_c/windows"_s} << QStringList{} << sys << QString();
    // The target really exists beside drive_c, so the empty result comes from refusing ".." and
    // not from a missing file.
    QTest::newRow("stepping up out of the drive")
        << QStringList{u"drive_c/windows/x"_s, u"CTL3D32.DLL"_s} << QStringList{}
        << u"C:\\..\\CTL3D32.DLL"_s << QString();
    QTest::newRow("not a drive path")
        << QStringList{u"drive_c/windows/system32/CTL3D32.DLL"_s} << QStringList{}
        << u"windows\\system32\\CTL3D32.DLL"_s << QString();
}

void TestWinePrefix::resolve() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString prefix = tmp.filePath(u"prefix"_s);
    for (const QString &file : files)
        QVERIFY(fixture::makeFile(prefix + u'/' + file));
    // Takes the list two at a time, target first and then the link's place in the prefix.
    for (int i = 0; i + 1 < links.size(); i += 2)
        QVERIFY(fixture::makeLink(links.at(i), prefix + u'/' + links.at(i + 1)));

    const QString resolved = resolveWinePath(prefix, windowsPath);
    QCOMPARE(resolved, expected.isEmpty() ? QString() : prefix + u'/' + expected);
}

void TestWinePrefix::prefixFromEnvironment_data() {
    QTest::addColumn<bool>("prefixSet");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");

    // The trailing slash disappears because winePrefixDir cleans the path.
    QTest::newRow("WINEPREFIX") << true << u"/srv/wine/music/"_s << u"/srv/wine/music"_s;
    QTest::newRow("unset: home") << false << QString() << u"/home/collector/.wine"_s;
    // A variable that is set but empty counts as unset and leads to the home folder.
    QTest::newRow("empty: home") << true << QString() << u"/home/collector/.wine"_s;
    QTest::newRow("relative: none") << true << u"wine"_s << QString();
}

void TestWinePrefix::prefixFromEnvironment() {
    QFETCH(bool, prefixSet);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);

    // QDir::homePath() reads HOME on Unix, which makes the expected "/home/collector/.wine"
    // independent of the user running the test.
    qputenv("HOME", "/home/collector");
    if (prefixSet)
        qputenv("WINEPREFIX", prefix.toUtf8());
    else
        qunsetenv("WINEPREFIX");
    QCOMPARE(winePrefixDir(), expected);
}

void TestWinePrefix::cleanup() {
    qputenv("HOME", m_savedHome);
    // Null means the variable was not set before, so it is removed again; a value that was set but
    // empty is restored as empty.
    if (m_savedPrefix.isNull())
        qunsetenv("WINEPREFIX");
    else
        qputenv("WINEPREFIX", m_savedPrefix);
}

QTEST_APPLESS_MAIN(TestWinePrefix)
#include "tst_wineprefix.moc"
