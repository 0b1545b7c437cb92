// NOTAKO measured from outside, as a user meets it: a real X server (Xvfb)
// with a window manager, the program started as a process, every step timed
// from the key or button that asks for it to the next paint of its windows.
//
//   notako_xbench [--scale 10000,100000,1000000] [--runs 5] [--dir DIR]
//
// The collections are DIR/collection-N.mdb, written by notako_generate
// beside this program when missing and kept for later runs.
#include "session.h"
#include "xwatch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A pid of 0 means not started, and stopDisplay() passes over it. The name has the form ":90", as
// both xcb and DISPLAY take it.
struct Display {
    pid_t server = 0;
    pid_t windowManager = 0;
    QByteArray name;
};

// Xvfb on a display number no other server holds, then openbox.
bool startDisplay(Display &display) {
    // A lock file marks a number as taken: with those of 90 and 91 present, the search stops at
    // 92. It goes no further than 190.
    int number = 90;
    while (QFileInfo::exists(u"/tmp/.X%1-lock"_s.arg(number)) && number < 190)
        ++number;
    display.name = ":" + QByteArray::number(number);
    // The screen has a fixed size and depth, so the measurements don't depend on the user's own
    // display.
    display.server =
        spawnProgram(u"/usr/bin/Xvfb"_s, {QString::fromLatin1(display.name), u"-screen"_s, u"0"_s,
                                          u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s});
    if (!display.server)
        return false;
    // Ready once it takes a connection.
    bool ready = false;
    // Up to 100 tries, 50 ms apart, give the server about five seconds.
    for (int tries = 0; tries < 100 && !ready; ++tries) {
        usleep(50000);
        xcb_connection_t *probe = xcb_connect(display.name.constData(), nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // each probe is disconnected either way.
        ready = !xcb_connection_has_error(probe);
        xcb_disconnect(probe);
    }
    if (!ready)
        return false;
    // Set in this process's own environment, which spawnProgram() passes on to openbox, the empty
    // window and NOTAKO. It must therefore come before they are started.
    qputenv("DISPLAY", display.name);
    // An inherited platform choice such as offscreen would keep the Qt programs from opening
    // windows on this server.
    qunsetenv("QT_QPA_PLATFORM");
    display.windowManager = spawnProgram(u"/usr/bin/openbox"_s);
    usleep(500000); // openbox takes the screen before the first window maps
    return display.windowManager > 0;
}

// The window manager goes first, being a client of the server. Each is waited for, so none is left
// as a zombie.
void stopDisplay(const Display &display) {
    for (pid_t pid : {display.windowManager, display.server})
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
}

// Sorts its own copy, leaving the caller's order alone. An even count gives the upper of the two
// middle values: of 10, 20, 30 and 40 it returns 30.
double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A plain copy of the file by the system's own command.
double copyFloorMs(const QString &database, const QString &dir) {
    const QString target = dir + u"/floor-copy.mdb"_s;
    // A leftover from an earlier run is removed first, so that cp creates the file each time
    // instead of overwriting one.
    QFile::remove(target);
    const XWatch::Clock begin = XWatch::now();
    const pid_t pid = spawnProgram(u"/bin/cp"_s, {database, target});
    waitpid(pid, nullptr, 0);
    const double ms = XWatch::milliseconds(begin, XWatch::now());
    QFile::remove(target);
    return ms;
}

// Timed like Session::start(), from before the spawn to the first paint, so the two can be
// compared. Gives -1 when no paint came within 30 s.
double emptyWindowFloorMs(XWatch &x, const QString &program) {
    const XWatch::Clock begin = XWatch::now();
    const pid_t pid = spawnProgram(program);
    const std::optional<XWatch::Clock> painted =
        x.waitForNewWindowPaint(pid, begin, u"empty"_s, 30000);
    // The program stays in its event loop as long as its window is open, so it is ended from here.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return painted ? XWatch::milliseconds(begin, *painted) : -1;
}

// Returns the folder to start NOTAKO from, or an empty string when a part of it could not be made.
// The collection is kept between calls, the folder is built anew.
QString programDirectory(const QString &dir, int albums, const QString &binDir) {
    const QString collection = u"%1/collection-%2.mdb"_s.arg(dir).arg(albums);
    if (!QFileInfo::exists(collection)) {
        const QString generator = QCoreApplication::applicationDirPath() + u"/notako_generate"_s;
        const pid_t pid =
            spawnProgram(generator, {collection, u"--albums"_s, QString::number(albums)});
        int status = 0;
        waitpid(pid, &status, 0);
        // The exit code only has a meaning after a normal exit, hence the order; a generator ended
        // by a signal counts as failed too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return {};
    }
    const QString app = u"%1/xapp-%2"_s.arg(dir).arg(albums);
    // Clears what earlier sessions left beside the program. QFile::copy below also needs this,
    // since it refuses to overwrite an existing file.
    QDir(app).removeRecursively();
    if (!QDir().mkpath(app))
        return {};
    for (const QString &name : {u"NOTAKO"_s, u"NOTAKO.HLP"_s})
        if (!QFile::copy(binDir + u'/' + name, app + u'/' + name))
            return {};
    QFile::setPermissions(app + u"/NOTAKO"_s, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup);
    // The sessions work on a copy, so the kept collection stays as it was generated.
    const pid_t copy = spawnProgram(u"/bin/cp"_s, {collection, app + u"/ONBAKO.mdb"_s});
    waitpid(copy, nullptr, 0);
    return app;
}

} // namespace

int main(int argc, char *argv[]) {
    // A core application needs no display, which matters because the server is only started
    // further down.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"NOTAKO measured from outside on a real X server"_s);
    parser.addHelpOption();
    const QCommandLineOption scales(u"scale"_s, u"albums per collection"_s, u"N,N"_s,
                                    u"10000,100000,1000000"_s);
    const QCommandLineOption runs(u"runs"_s, u"sessions per collection"_s, u"R"_s, u"5"_s);
    const QCommandLineOption dir(u"dir"_s, u"where the collections are kept"_s, u"DIR"_s,
                                 QDir::tempPath() + u"/notako-bench"_s);
    const QCommandLineOption bin(u"bin"_s, u"the folder of the built NOTAKO"_s, u"DIR"_s,
                                 QCoreApplication::applicationDirPath() + u"/../../bin"_s);
    parser.addOptions({scales, runs, dir, bin});
    parser.process(app);
    const QString where = QDir(parser.value(dir)).absolutePath();
    QDir().mkpath(where);

    Display display;
    if (!startDisplay(display)) {
        std::fprintf(stderr, "notako_xbench: Xvfb and openbox are needed\n");
        return 1;
    }
    // One watcher serves all the sessions and the empty windows, connected before any of them
    // starts.
    XWatch x(display.name);
    if (!x.isOpen()) {
        std::fprintf(stderr, "notako_xbench: %s\n", qPrintable(x.error()));
        // Without this the server and window manager would outlive the program.
        stopDisplay(display);
        return 1;
    }

    QTextStream out(stdout);
    const QString emptyWindow = QCoreApplication::applicationDirPath() + u"/notako_xbench_window"_s;
    for (const QString &scale : parser.value(scales).split(u',')) {
        const int albums = scale.toInt();
        // Prepared once per scale, not per run: the later sessions meet the files the earlier ones
        // left in the folder.
        const QString appDir =
            programDirectory(where, albums, QDir(parser.value(bin)).absolutePath());
        // Only this scale is skipped; the remaining ones are still measured.
        if (appDir.isEmpty()) {
            std::fprintf(stderr, "notako_xbench: no collection of %d albums\n", albums);
            continue;
        }
        QMap<QString, QList<double>> all;
        QList<double> copyFloor, windowFloor;
        for (int run = 0; run < parser.value(runs).toInt(); ++run) {
            // Both floors are taken anew beside each session, so that they share its conditions on
            // the machine.
            copyFloor << copyFloorMs(appDir + u"/ONBAKO.mdb"_s, where);
            windowFloor << emptyWindowFloorMs(x, emptyWindow);
            Session session(x, appDir + u"/NOTAKO"_s);
            Session::Figures figures;
            if (!session.run(figures))
                std::fprintf(stderr, "notako_xbench: %d albums, run %d: %s\n", albums, run + 1,
                             qPrintable(session.error()));
            // Runs after a failed session too, so the steps it did reach still count. The lists of
            // different steps can therefore differ in length.
            for (auto it = figures.cbegin(); it != figures.cend(); ++it)
                all[it.key()] << it.value();
        }
        out << u"\n### %1 albums (%2 sessions; median, max)\n\n"_s.arg(albums).arg(
            parser.value(runs));
        out << u"| step | median | max |\n|---|---:|---:|\n"_s;
        // Goes by steps() because the map is sorted by name, while the table should follow the
        // walk. Steps without a value get no row.
        for (const QString &step : Session::steps()) {
            const QList<double> values = all.value(step);
            if (values.isEmpty())
                continue;
            out << u"| %1 | %2 | %3 |\n"_s.arg(step)
                       .arg(median(values), 0, 'f', 1)
                       .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 1);
        }
        // The sum of two medians, not the median of sums: 40 ms for the copy and 60 ms for the
        // window give 100.
        const double floor = median(copyFloor) + median(windowFloor);
        out << u"| floor: `cp` of the file %1 ms + an empty window %2 ms | %3 | |\n"_s
                   .arg(median(copyFloor), 0, 'f', 1)
                   .arg(median(windowFloor), 0, 'f', 1)
                   .arg(floor, 0, 'f', 1);
        // Shows the finished table now, as the next scale may take long to generate and measure.
        out.flush();
    }
    stopDisplay(display);
    return 0;
}
