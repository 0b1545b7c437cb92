// Installs the whole build into a temporary prefix, as a user would, and
// checks what lands there: the programs and their files side by side, valid
// desktop entries with Japanese names and icons, a database that a second
// install keeps, and an installed NOTAKO that starts to its main menu.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// The keys of a desktop entry's main group, as written (no locale lookup).
QHash<QString, QString> desktopEntry(const QString &path) {
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}
} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void programsAndFilesSideBySide();
    void readmeCsvCommandsWorkAsWritten();
    void desktopEntries_data();
    void desktopEntries();
    void secondInstallKeepsTheDatabase();
    void installedNotakoStartsToItsMainMenu();
    void installedReportProgramOpensTheDatabaseBesideIt();

private:
    Run install() const {
        return run(QStringLiteral(SUITE_CMAKE_COMMAND),
                   {u"--install"_s, QStringLiteral(SUITE_BUILD_DIR), u"--prefix"_s, prefix()});
    }
    // Where the README's per-user install puts it, under a home of the test's own.
    QString home() const { return m_dir.filePath(u"home"_s); }
    QString prefix() const { return home() + u"/.local/opt/notako"_s; }
    // Starts an installed program with the probe style: its exit code, and
    // the windows it showed as the probe wrote them down.
    Run probedStart(const QString &program) const;
    QString bin(const QString &name) const { return prefix() + u"/bin/"_s + name; }

    QTemporaryDir m_dir;
};

void TestInstall::initTestCase() {
    QVERIFY(m_dir.isValid());
    const Run installed = install();
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));
}

void TestInstall::programsAndFilesSideBySide() {
    for (const QString &program :
         {u"NOTAKO"_s, u"TOBIRAN"_s, u"MIHARICO"_s, u"KUMORIN.exe"_s, u"notako-csv"_s, u"notako-backup"_s})
        QVERIFY2(QFileInfo(bin(program)).isExecutable(), qPrintable(program));
    QVERIFY(QFileInfo(bin(u"NOTAKO.HLP"_s)).size() > 0);
    QFile database(bin(u"ONBAKO.mdb"_s));
    QVERIFY(database.open(QIODevice::ReadOnly));
    QVERIFY(database.read(16).startsWith("SQLite format 3"));
}

void TestInstall::readmeCsvCommandsWorkAsWritten() {
    // The first block of commands in the README's section on CSV files, run
    // as a user would type them after the per-user install: a login shell's
    // PATH, nothing of the build's.
    QFile readme(QStringLiteral(SUITE_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(u"\n## The collection as CSV files\n"_s);
    QVERIFY(section >= 0);
    QStringList commands;
    for (const QString &line : text.mid(section).split(u'\n').mid(2)) {
        if (line.startsWith(u"    "_s))
            commands << line.mid(4);
        else if (!commands.isEmpty())
            break;
    }
    QVERIFY2(commands.size() >= 2, qPrintable(commands.join(u'\n')));
    QProcessEnvironment environment;
    environment.insert(u"HOME"_s, home());
    environment.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(home());
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(u"bash"_s, {u"-euc"_s, commands.join(u'\n')});
    QVERIFY(shell.waitForFinished(60000));
    QVERIFY2(shell.exitCode() == 0, shell.readAll().constData());
    QVERIFY(QFileInfo(home() + u"/notako-csv/manifest.json"_s).isFile());
    QVERIFY(QFileInfo(home() + u"/new.mdb"_s).isFile());
}

void TestInstall::desktopEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("NOTAKO") << u"notako"_s << u"NOTAKO"_s << u"ノタコ"_s;
    QTest::newRow("TOBIRAN") << u"tobiran"_s << u"TOBIRAN"_s << u"トビラン"_s;
    QTest::newRow("MIHARICO") << u"miharico"_s << u"MIHARICO"_s << u"ミハリコ"_s;
    QTest::newRow("KUMORIN") << u"kumorin"_s << u"KUMORIN.exe"_s << u"ソラミクレポート"_s;
}

void TestInstall::desktopEntries() {
    QFETCH(QString, entry);
    QFETCH(QString, program);
    QFETCH(QString, name);
    const QString path = prefix() + u"/share/applications/"_s + entry + u".desktop"_s;
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (package desktop-file-utils)");
    const Run validated = run(validator, {path});
    QVERIFY2(validated.exitCode == 0 && validated.output.isEmpty(), qPrintable(validated.output));

    const QHash<QString, QString> keys = desktopEntry(path);
    QCOMPARE(keys.value(u"Name"_s), name);
    QCOMPARE(keys.value(u"Exec"_s), u'"' + bin(program) + u'"');
    QCOMPARE(keys.value(u"TryExec"_s), bin(program));
    const QString icon = keys.value(u"Icon"_s);
    QVERIFY2(QFileInfo(icon).isAbsolute() && QFileInfo(icon).size() > 0, qPrintable(icon));
    QVERIFY2(icon.startsWith(prefix() + u"/share/icons/hicolor/"_s), qPrintable(icon));
}

void TestInstall::secondInstallKeepsTheDatabase() {
    // The owner's collection: anything that an empty database is not.
    QFile database(bin(u"ONBAKO.mdb"_s));
    QVERIFY(database.open(QIODevice::Append));
    database.write("the owner's collection");
    database.close();
    const QByteArray before = [&] {
        QFile file(bin(u"ONBAKO.mdb"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const Run again = install();
    QVERIFY2(again.exitCode == 0, qPrintable(again.output));
    QVERIFY2(again.output.contains(u"Keeping: "_s + bin(u"ONBAKO.mdb"_s)),
             qPrintable(again.output));
    QFile after(bin(u"ONBAKO.mdb"_s));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

Run TestInstall::probedStart(const QString &program) const {
    const QString report = m_dir.filePath(program + u"-windows.txt"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QT_PLUGIN_PATH"_s, QStringLiteral(SUITE_PROBE_PLUGIN_PATH));
    environment.insert(u"QT_STYLE_OVERRIDE"_s, u"notakoprobe"_s);
    environment.insert(u"NOTAKO_PROBE_REPORT"_s, report);
    // Started from elsewhere: the programs find their files beside their executable.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(bin(program), {});
    Run result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitCode();
    QFile windows(report);
    result.output = windows.open(QIODevice::ReadOnly) ? QString::fromUtf8(windows.readAll())
                                                      : u"the probe did not report"_s;
    return result;
}

void TestInstall::installedNotakoStartsToItsMainMenu() {
    // A database of its own: the previous case left a damaged one behind.
    QFile::remove(bin(u"ONBAKO.mdb"_s));
    QVERIFY(install().exitCode == 0);
    const Run notako = probedStart(u"NOTAKO"_s);
    QCOMPARE(notako.exitCode, 0);
    QCOMPARE(notako.output, u"CD_MAIN\tCD_MAIN\tノタコ\n"_s);
    QVERIFY(QFileInfo(bin(u"Back Up/ONBAKO.mdb"_s)).size() > 0);
}

void TestInstall::installedReportProgramOpensTheDatabaseBesideIt() {
    const Run kumorin = probedStart(u"KUMORIN.exe"_s);
    QCOMPARE(kumorin.exitCode, 0);
    // Its window, not the message of a database it could not find.
    QCOMPARE(kumorin.output, u"kumorin::ReportWindow\tReportWindow\tソラミクレポート\n"_s);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
