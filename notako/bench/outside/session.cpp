/*
 * Walks one NOTAKO process through its main windows with X input sent from outside and stores a
 * figure for each step under its name from steps(). run() chains the stages, and the first failure
 * ends the chain with the process killed and reaped. The stages share m_pid and the menu's
 * keyboard focus, so each one relies on the former having closed its form and left the focus on
 * its own button. Within a stage the screen is let settle, the clock is read, the input is sent,
 * and record() stores the time to the resulting paint or disappearance.
 */
#include "session.h"

#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// posix_spawn takes the environment as an argument; passing this one hands the child what was set
// with qputenv, such as DISPLAY.
extern char **environ;

using namespace Qt::StringLiterals;

namespace {

constexpr int WindowTimeoutMs = 120000; // a million albums' first start may read for a while
constexpr int PaintTimeoutMs = 60000;
constexpr int QuietMs = 250;

// The windows are looked up by these titles, so they have to follow the captions in NOTAKO, down
// to the space before Browser's second slash.
const QString MainMenu = u"ノタコ"_s;
const QString AlbumForm = u"音楽コレクション登録"_s;
const QString Browser = u"音楽コレクション表示／音楽コレクション修正 ／視聴日登録"_s;
const QString SongSearch = u"曲名検索"_s;
const QString Ranking = u"視聴ランキング表示"_s;

// The remainder is dropped: 2226 twips give 148 pixels, not 148.4.
int pixels(int twips) {
    return twips / 15;
}

// VmHWM is the kernel's high-water mark of resident memory, in kB: 204800 gives 200 MiB. The
// process must still be running, as an ended one has no such line; then the result is 0.
double peakMemoryMiB(pid_t pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression hwm(u"VmHWM:\\s+(\\d+) kB"_s);
    const QRegularExpressionMatch match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

} // namespace

// Returns at once, so the caller has to reap the pid with waitpid. The path is used as it stands,
// with no search through PATH.
pid_t spawnProgram(const QString &path, const QStringList &arguments) {
    std::vector<QByteArray> storage{path.toLocal8Bit()};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    // These pointers lead into storage, which is therefore filled first and left alone until
    // posix_spawn returns.
    std::vector<char *> argv;
    for (QByteArray &text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn gives 0 on success and an error number otherwise, not -1.
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// The stages pick their names by index, 0 to 18, so an entry added or moved here means renumbering
// the at() calls in them.
QStringList Session::steps() {
    return {u"start-up to the main menu's first paint"_s,
            u"CD_MAIN → CD_WRITE shown"_s,
            u"CD_WRITE 最後"_s,
            u"CD_WRITE 先頭"_s,
            u"CD_WRITE 取消 (a repaint only: the floor of a click)"_s,
            u"CD_WRITE 終了, window gone"_s,
            u"CD_MAIN → CD_TOURO shown (every album listed)"_s,
            u"CD_TOURO click on a row"_s,
            u"CD_TOURO Ctrl+End"_s,
            u"CD_TOURO Ctrl+Home"_s,
            u"CD_TOURO 終了, window gone"_s,
            u"CD_MAIN → CD_SAKYO shown"_s,
            u"CD_SAKYO 終了, window gone"_s,
            u"CD_MAIN → CD_RUNKI shown"_s,
            u"CD_RUNKI 結果発表 (period 026)"_s,
            u"CD_RUNKI ベスト１０００"_s,
            u"CD_RUNKI 終了, window gone"_s,
            u"peak memory of the session (MiB)"_s,
            u"CD_MAIN 終了 to the process's end"_s};
}

// Returns false so that callers can leave with it directly. The dump comes before the kill, while
// the windows still exist.
bool Session::fail(const QString &what) {
    m_error = what;
    m_x.dump(m_pid);
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        // Zero marks that no child is left; a later kill with a stale pid could hit another
        // process.
        m_pid = 0;
    }
    return false;
}

void Session::settle() {
    m_x.waitForQuiet(m_pid, QuietMs, 10000);
}

// Figures stored before a failure stay in the map for the caller.
bool Session::run(Figures &figures) {
    return start(figures) && albumForm(figures) && browser(figures) && songSearch(figures) &&
           ranking(figures) && finish(figures);
}

bool Session::start(Figures &figures) {
    // Read before the spawn, so that creating the process and loading its libraries count as
    // start-up.
    const XWatch::Clock begin = XWatch::now();
    m_pid = spawnProgram(m_notako);
    if (!m_pid)
        return fail(u"NOTAKO did not start"_s);
    const std::optional<XWatch::Clock> painted =
        m_x.waitForNewWindowPaint(m_pid, begin, MainMenu, WindowTimeoutMs);
    if (!painted)
        return fail(u"the main menu was never painted"_s);
    figures[steps().at(0)] = XWatch::milliseconds(begin, *painted);
    settle();
    return true;
}

// Expects the menu to have the focus, on the button that opens the wanted form. The press is
// settled before the clock starts, so the button's pressed look stays out of the time.
bool Session::openFromMenu(const QString &title, const QString &step, Figures &figures) {
    // The menu's focused button acts on the release of Space.
    m_x.pressKey("space");
    settle();
    const XWatch::Clock begin = XWatch::now();
    m_x.releaseKey();
    const std::optional<XWatch::Clock> painted =
        m_x.waitForNewWindowPaint(m_pid, begin, title, WindowTimeoutMs);
    if (!painted)
        return fail(title + u" was never painted"_s);
    // A grid may fill in after the window's first paint.
    const std::optional<XWatch::Clock> settled =
        m_x.waitForSettledPaint(m_pid, *painted - 1, QuietMs, PaintTimeoutMs);
    // Without a settled paint in time, the first paint stands as the end. The wait starts one tick
    // before that paint so that it is itself included.
    return record(step, begin, settled.value_or(*painted), QString(), figures);
}

// Presses the button at a designed place of the window, lets its pressed
// look be painted, and releases it: the time of the release, when it acts.
std::optional<XWatch::Clock> Session::pressAndRelease(const QString &title, int leftTwips,
                                                      int topTwips) {
    // No window gives no start time, which record() turns into the step's failure.
    const std::optional<XWatch::Window> window = m_x.window(m_pid, title);
    if (!window)
        return std::nullopt;
    m_x.pressButton(*window, pixels(leftTwips), pixels(topTwips));
    settle();
    const XWatch::Clock begin = XWatch::now();
    m_x.releaseButton();
    return begin;
}

// The one place where a step's time is stored. Either time missing means the step failed, and the
// whole session ends with it.
bool Session::record(const QString &step, std::optional<XWatch::Clock> begin,
                     std::optional<XWatch::Clock> end, const QString &failure, Figures &figures) {
    if (!begin || !end)
        return fail(step + u": "_s + failure);
    if (qEnvironmentVariableIsSet("XBENCH_TRACE"))
        std::fprintf(stderr, "step %.1f to %.1f ms %s\n", double(*begin) / 1e6, double(*end) / 1e6,
                     qPrintable(step));
    figures[step] = XWatch::milliseconds(*begin, *end);
    // Settling after the time is stored keeps late repaints out of the next step without adding to
    // this one.
    settle();
    return true;
}

bool Session::clickAndTime(const QString &title, int leftTwips, int topTwips, const QString &step,
                           Figures &figures) {
    const std::optional<XWatch::Clock> begin = pressAndRelease(title, leftTwips, topTwips);
    const std::optional<XWatch::Clock> painted =
        begin ? m_x.waitForSettledPaint(m_pid, *begin, QuietMs, PaintTimeoutMs) : std::nullopt;
    return record(step, begin, painted, u"nothing was painted"_s, figures);
}

// Takes no title: the key goes to whatever has the focus. Here the clock starts before the press,
// as there is no separate release to wait for.
bool Session::keyAndTime(const char *key, bool control, const QString &step, Figures &figures) {
    const XWatch::Clock begin = XWatch::now();
    m_x.key(key, control);
    return record(step, begin, m_x.waitForSettledPaint(m_pid, begin, QuietMs, PaintTimeoutMs),
                  u"nothing was painted"_s, figures);
}

bool Session::closeByButton(const QString &title, int leftTwips, int topTwips, const QString &step,
                            Figures &figures) {
    const std::optional<XWatch::Clock> begin = pressAndRelease(title, leftTwips, topTwips);
    // Ends with the window's disappearance instead of a paint. Without a start time there is
    // nothing to wait for.
    const std::optional<XWatch::Clock> gone =
        begin ? m_x.waitForWindowGone(m_pid, title, PaintTimeoutMs) : std::nullopt;
    return record(step, begin, gone, title + u" did not close"_s, figures);
}

// The album form: its first album, the last, the first again, a repaint, and
// closing. The square buttons stand in one row, 612 twips a side.
bool Session::albumForm(Figures &figures) {
    // Each place is a button's corner plus half its side, which is its middle: 1920 + 306 and 5280
    // + 306 twips become pixel 148, 372.
    const QStringList names = steps();
    return openFromMenu(AlbumForm, names.at(1), figures) &&
           clickAndTime(AlbumForm, 1920 + 306, 5280 + 306, names.at(2), figures) &&
           clickAndTime(AlbumForm, 120 + 306, 5280 + 306, names.at(3), figures) &&
           clickAndTime(AlbumForm, 3240 + 306, 5280 + 306, names.at(4), figures) &&
           closeByButton(AlbumForm, 5160 + 306, 5280 + 306, names.at(5), figures);
}

bool Session::browser(Figures &figures) {
    const QStringList names = steps();
    // Moves the menu's focus from the album form's button to the next one, which openFromMenu()
    // then presses. This only works with the menu active again after albumForm().
    m_x.key("Tab");
    settle();
    return openFromMenu(Browser, names.at(6), figures) &&
           clickAndTime(Browser, 900, 2100, names.at(7), figures) &&
           keyAndTime("End", true, names.at(8), figures) &&
           keyAndTime("Home", true, names.at(9), figures) &&
           closeByButton(Browser, 5280 + 546, 5520 + 186, names.at(10), figures);
}

// Opens and closes the form without a search. Its Tab counts on from the button that browser()
// used.
bool Session::songSearch(Figures &figures) {
    const QStringList names = steps();
    m_x.key("Tab");
    settle();
    return openFromMenu(SongSearch, names.at(11), figures) &&
           closeByButton(SongSearch, 5040 + 606, 5280 + 186, names.at(12), figures);
}

bool Session::ranking(Figures &figures) {
    const QStringList names = steps();
    m_x.key("Tab");
    settle();
    if (!openFromMenu(Ranking, names.at(13), figures))
        return false;
    // The period is typed into the combo: the latest year's key.
    const std::optional<XWatch::Window> window = m_x.window(m_pid, Ranking);
    if (!window)
        return fail(u"the ranking is not shown"_s);
    // The click puts the focus into the combo, as the digits are sent to the focused control. The
    // place is pixel 116, 25.
    m_x.click(*window, pixels(1440 + 300), pixels(240 + 138));
    settle();
    for (const char *digit : {"0", "2", "6"})
        m_x.key(digit);
    // The repaints for the typed digits have to be over before the button's time starts.
    settle();
    return clickAndTime(Ranking, 3720 + 486, 240 + 126, names.at(14), figures) &&
           clickAndTime(Ranking, 4800 + 606, 240 + 126, names.at(15), figures) &&
           closeByButton(Ranking, 6960 + 366, 240 + 126, names.at(16), figures);
}

bool Session::finish(Figures &figures) {
    const QStringList names = steps();
    // Read while the program still runs; after its end the figure could not be had.
    figures[names.at(17)] = peakMemoryMiB(m_pid);
    // From 視聴ランキング表示 past 印刷 to 終了.
    m_x.key("Tab");
    m_x.key("Tab");
    settle();
    const XWatch::Clock begin = XWatch::now();
    m_x.key("space");
    // Looks every 5 ms, so the end may be noticed about that much late, and gives up after some 60
    // s of sleeping.
    for (int waited = 0; waited < 60000; waited += 5) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            figures[names.at(18)] = XWatch::milliseconds(begin, XWatch::now());
            // waitpid has reaped the child, so the pid is no longer ours to signal.
            m_pid = 0;
            return true;
        }
        usleep(5000);
    }
    return fail(u"NOTAKO did not end after 終了"_s);
}
