// notako_appbench: the whole-program benchmark. The real forms offscreen, each
// action timed from the click to its result painted, beside the same SQL
// through the SQLite C API on the same file as the baseline no window can beat.
//
//   notako_appbench [--scale 1000,10000,100000] [--runs 5] [--dir DIR] [--seed 1]
//                   [--startup-only]
//
// For each scale (albums; 12 tracks and 10 listening dates per album) it
// generates the collection once into DIR (kept for the next run), copies it
// into a fresh program directory, and prints a Markdown table of medians.
// The start-up is timed in whole processes: NOTAKO's start-up routine up to
// the main menu painted, against a copy of the file plus an empty window.
// Everything else runs in one NOTAKO process, whose peak memory is reported.
#include "appactions.h"
#include "appdriver.h"
#include "benchreport.h"
#include "generator.h"
#include "processmemory.h"
#include "sqlbaseline.h"

#include "notako/core/databasefile.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/twips.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The offscreen platform's complaints about raising and grabbing, and the
// missing runtime directory, say nothing about the figures.
QtMessageHandler standardHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (!message.startsWith(u"This plugin does not support"_s) &&
        !message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"_s) && standardHandler)
        standardHandler(type, context, message);
}

void say(const QString &line) {
    std::fputs(qUtf8Printable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// ---- the child processes: each is NOTAKO, or the baseline of its start-up

int startupChild(const QString &appDir, bool withBackup) {
    AppDriver driver;
    if (!(withBackup ? driver.start(appDir) : driver.startWithoutBackup(appDir)))
        return 1;
    say(u"shown"_s);
    // The check of the backup copy goes on while the user works.
    while (BackupCheck::isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    say(u"checked"_s);
    return 0;
}

int startupBaselineChild(const QString &appDir) {
    std::error_code error;
    const QString backup = appDir + u"/Back Up"_s;
    QDir().mkpath(backup);
    std::filesystem::copy_file(QFile::encodeName(appDir + u"/ONBAKO.mdb"_s).constData(),
                               QFile::encodeName(backup + u"/ONBAKO.mdb"_s).constData(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return 1;
    AppDriver driver;
    QWidget window;
    window.resize(Twips::toPixels(4932), Twips::toPixels(1812)); // the main menu's size
    window.show();
    if (!driver.waitPainted(&window))
        return 1;
    say(u"shown"_s);
    return 0;
}

int formsChild(const QString &appDir, int runs) {
    AppDriver driver;
    if (!driver.start(appDir))
        return 1;
    // The actions are timed once the backup check has ended, as after the
    // first seconds of work.
    while (BackupCheck::isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    say(u"peak-startup\t%1"_s.arg(ProcessMemory::peakKiB()));
    const QList<Action> &list = actions();
    for (int i = 0; i < list.size(); ++i) {
        const Action &action = list.at(i);
        if (!driver.isBuilt(action.form)) {
            say(u"skip\t%1"_s.arg(i));
            continue;
        }
        QStringList times;
        QString note;
        for (int run = 0; run < runs; ++run) {
            if (action.before)
                action.before(driver);
            times << QString::number(driver.time([&] { return action.act(driver); }, &note), 'f',
                                     2);
            if (action.after)
                action.after(driver);
        }
        say(u"time\t%1\t%2\t%3\t%4"_s.arg(i)
                .arg(times.join(u','), note)
                .arg(ProcessMemory::peakKiB()));
    }
    say(u"peak\t%1"_s.arg(ProcessMemory::peakKiB()));
    return 0;
}

// ---- the parent: generate, run the children, run the baselines, report

QProcessEnvironment childEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(u"QT_QPA_PLATFORM"_s))
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QT_LOGGING_RULES"_s, u"qt.qpa.*=false"_s);
    return environment;
}

// Milliseconds from the start of a child until it says each of `marks`
// ("shown", "checked"), or -1 for a mark it never said.
QList<double> timeChild(const QStringList &arguments,
                        const QList<QByteArray> &marks = {QByteArrayLiteral("shown")}) {
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QList<double> ms(marks.size(), -1);
    QByteArray said;
    qsizetype next = 0;
    // The check of a million albums takes minutes without a word.
    constexpr int QuietMs = 30 * 60 * 1000;
    while (next < marks.size() && child.waitForReadyRead(QuietMs)) {
        said += child.readAll();
        const double now = double(timer.nsecsElapsed()) / 1e6;
        while (next < marks.size() && said.contains(marks.at(next)))
            ms[next++] = now;
    }
    child.waitForFinished(QuietMs);
    return ms;
}

// Every copy is timed with nothing waiting to be written: the gigabytes that
// the run before copied would otherwise reach the disk during this one, and
// the figure would be the disk's.
void settle() {
    ::sync();
}

QString collectionFile(const QString &dir, int albums, quint64 seed) {
    const QString path = u"%1/collection-%2-seed%3.mdb"_s.arg(dir).arg(albums).arg(seed);
    if (QFile::exists(path))
        return path;
    Generator::Options options;
    options.albums = albums;
    options.tracks = 12 * albums;
    options.listenings = 10 * albums;
    options.seed = seed;
    std::fprintf(stderr, "generating %d albums into %s ...\n", albums, qPrintable(path));
    const Generator::Result result = Generator::generate(path, options);
    if (!result.ok)
        std::fprintf(stderr, "notako_appbench: %s\n", qPrintable(result.error));
    return result.ok ? path : QString();
}

bool runScale(const QString &dir, int albums, int runs, quint64 seed, bool startupOnly,
              BenchReport &report) {
    const QString collection = collectionFile(dir, albums, seed);
    if (collection.isEmpty())
        return false;
    const QString appDir = u"%1/app-%2"_s.arg(dir).arg(albums);
    QDir(appDir).removeRecursively();
    const QString database = appDir + u"/ONBAKO.mdb"_s;
    if (!QDir().mkpath(appDir) || !QFile::copy(collection, database) ||
        !Generator::flushToDisk(database))
        return false;
    ScaleResult &scale = report.addScale(albums, QFileInfo(database).size());

    std::fprintf(stderr, "%d albums: start-up ...\n", albums);
    const QString backupDir = appDir + u"/Back Up"_s;
    const QString checkedHash = DatabaseFile::checkedHashPath(backupDir + u"/ONBAKO.mdb"_s);
    QList<double> startup, checked, unchanged, copyAndWindow, withoutBackup;
    for (int run = 0; run < runs; ++run) {
        // Each start brings content the check has not seen, as after a day's work...
        QFile::remove(checkedHash);
        settle();
        const QList<double> marks = timeChild({u"--child-startup"_s, appDir}, {"shown", "checked"});
        startup << marks.at(0);
        checked << marks.at(1);
        // ... and a start after a session that changed nothing needs no check.
        unchanged << timeChild({u"--child-startup"_s, appDir}, {"shown", "checked"}).at(1);
        copyAndWindow << timeChild({u"--child-startup-baseline"_s, appDir}).at(0);
        withoutBackup << timeChild({u"--child-startup-without-backup"_s, appDir}).at(0);
    }
    // The start-up child's memory is not reported; see the forms session's.
    scale.add(u"start-up to the main menu shown"_s, startup, copyAndWindow,
              u"copy of the file + an empty window"_s, Target::Startup);
    // Where the start-up's time goes: its copy beside the system's copy, and
    // the check that follows on a worker thread beside a plain integrity check.
    QList<double> copying, copy, check;
    const QString plainCopy = backupDir + u"/copy.mdb"_s;
    for (int run = 0; run < runs; ++run) {
        settle();
        QElapsedTimer timer;
        timer.start();
        QString temporary;
        (void)DatabaseFile::copyToTemporary(database, backupDir + u"/ONBAKO.mdb"_s, &temporary);
        copying << double(timer.nsecsElapsed()) / 1e6;
        QFile::remove(temporary);
        QFile::remove(plainCopy);
        settle();
        timer.restart();
        QProcess::execute(u"cp"_s, {database, plainCopy});
        copy << double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        SqlBaseline(plainCopy).rows(u"PRAGMA integrity_check"_s);
        check << copy.last() + double(timer.nsecsElapsed()) / 1e6;
    }
    QFile::remove(plainCopy);
    scale.add(u"  of which the copy (DatabaseFile::copyToTemporary)"_s, copying, copy,
              u"cp of the file"_s, Target::Startup);
    scale.add(u"  the start-up without its backup"_s, withoutBackup, {}, u"—"_s, Target::Reference);
    scale.add(u"the backup checked on its worker thread (from the start)"_s, checked, check,
              u"cp + PRAGMA integrity_check of the copy"_s, Target::Reference);
    scale.add(u"the backup in place when nothing changed since its last check (from the start)"_s,
              unchanged, {}, u"—"_s, Target::Reference);
    if (startupOnly)
        return true;

    std::fprintf(stderr, "%d albums: forms ...\n", albums);
    QProcess forms;
    forms.setProcessEnvironment(childEnvironment());
    forms.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    forms.start(QCoreApplication::applicationFilePath(),
                {u"--child-forms"_s, appDir, u"--runs"_s, QString::number(runs)});
    if (!forms.waitForFinished(-1) || forms.exitCode() != 0) {
        std::fprintf(stderr, "notako_appbench: the forms session failed\n");
        return false;
    }

    // The baselines, after the session, on the same file.
    SqlBaseline sql(database);
    BaselineContext context{sql, albums, Samples::read(sql)};
    const QList<Action> &list = actions();
    for (const QByteArray &line : forms.readAllStandardOutput().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.value(0) == u"peak"_s)
            scale.peakKiB = fields.value(1).toLongLong();
        if (fields.value(0) == u"peak-startup"_s)
            scale.startupPeakKiB = fields.value(1).toLongLong();
        if (fields.value(0) == u"skip"_s) {
            const Action &action = list.at(fields.value(1).toInt());
            scale.add(action.name, {}, {}, action.baselineText, Target::Reference,
                      u"form not built yet"_s);
        }
        if (fields.value(0) != u"time"_s)
            continue;
        const Action &action = list.at(fields.value(1).toInt());
        QList<double> times;
        for (const QString &ms : fields.value(2).split(u','))
            times << ms.toDouble();
        QList<double> baseline;
        for (int run = 0; run < runs && action.baseline; ++run) {
            QElapsedTimer timer;
            timer.start();
            action.baseline(context);
            baseline << double(timer.nsecsElapsed()) / 1e6;
        }
        scale.add(action.name, times, baseline, action.baselineText,
                  action.baseline ? Target::Action : Target::Reference, fields.value(3));
        scale.rows.last().peakKiB = fields.value(4).toLongLong();
    }
    if (!sql.ok())
        std::fprintf(stderr, "notako_appbench: baseline: %s\n", qPrintable(sql.error()));
    return sql.ok();
}

} // namespace

int main(int argc, char *argv[]) {
    const QStringList raw = [&] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (raw.value(1).startsWith(u"--child-"_s)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        standardHandler = qInstallMessageHandler(quietOffscreen);
        QApplication app(argc, argv);
        const QString appDir = raw.value(2);
        if (raw.at(1) == u"--child-startup"_s)
            return startupChild(appDir, true);
        if (raw.at(1) == u"--child-startup-without-backup"_s)
            return startupChild(appDir, false);
        if (raw.at(1) == u"--child-startup-baseline"_s)
            return startupBaselineChild(appDir);
        return formsChild(appDir, raw.value(4).toInt());
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"The whole-program benchmark of NOTAKO."_s);
    parser.addHelpOption();
    const QCommandLineOption scales(u"scale"_s, u"albums, one or more (comma-separated)"_s,
                                    u"N[,N...]"_s, u"100000"_s);
    const QCommandLineOption runs(u"runs"_s, u"runs of each action (median reported)"_s, u"R"_s,
                                  u"5"_s);
    const QCommandLineOption dir(u"dir"_s, u"where the collections are kept"_s, u"DIR"_s,
                                 QDir::tempPath() + u"/notako-bench"_s);
    const QCommandLineOption seed(u"seed"_s, u"seed of the collections"_s, u"S"_s, u"1"_s);
    const QCommandLineOption startupOnly(u"startup-only"_s, u"the start-up rows alone"_s);
    parser.addOptions({scales, runs, dir, seed, startupOnly});
    parser.process(app);

    const QString where = QDir(parser.value(dir)).absolutePath();
    QDir().mkpath(where);
    BenchReport report(parser.value(runs).toInt());
    for (const QString &scale : parser.value(scales).split(u',')) {
        const int albums = scale.toInt();
        if (albums <= 0 ||
            !runScale(where, albums, qMax(1, parser.value(runs).toInt()),
                      parser.value(seed).toULongLong(), parser.isSet(startupOnly), report))
            return 1;
    }
    std::fputs(qUtf8Printable(report.markdown()), stdout);
    return 0;
}
