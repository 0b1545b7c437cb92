// notako_narrowbench: the narrowing lookup lists on a real window, one NOTAKO
// session. The keys come from outside the program, through the X server
// (xdotool, as a user's keyboard), and each is timed until the offers under
// the combo have been painted again.
//
//   DISPLAY=:16 notako_narrowbench APPDIR [--form CD_SAKYO] [--combo DBCombo1]
//                                  [--text love] [--first-after 300] [--fresh]
//
// APPDIR holds ONBAKO.mdb (notako_generate). --fresh deletes the cache of the
// folded keys first and reports how long building it takes. Prints one line per
// key: the character, ms from handing it to xdotool, ms from its arrival in the
// program, and the number of values offered; then the peak resident memory.
#include "appdriver.h"
#include "processmemory.h"

#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/lookupcache.h"
#include "notako/core/lookupindex.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCommandLineParser>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void say(const QString &line) {
    std::fputs(qUtf8Printable(line + u'\n'), stdout);
    std::fflush(stdout);
}

void waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Notes when a key arrives and when the offers have been painted after the
// list was narrowed for it.
class KeyWatch : public QObject {
public:
    KeyWatch(Db::LookupCombo *combo, const QElapsedTimer &clock)
        : m_combo(combo)
        , m_clock(clock) {
        qApp->installEventFilter(this);
        connect(combo->narrowing()->model(), &QAbstractItemModel::modelReset, this, [this] {
            m_narrowedAt = m_clock.nsecsElapsed();
            // An empty list hides the popup: nothing more is painted.
            if (m_combo->narrowedValues().isEmpty())
                m_shownAt = m_narrowedAt;
        });
    }
    void reset() { m_arrivedAt = m_narrowedAt = m_shownAt = -1; }
    qint64 arrivedAt() const { return m_arrivedAt; }
    qint64 shownAt() const { return m_shownAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && m_arrivedAt < 0)
            m_arrivedAt = m_clock.nsecsElapsed();
        if (event->type() == QEvent::Paint && m_narrowedAt >= 0 && m_shownAt < 0 &&
            watched == m_combo->narrowing()->popup()->viewport())
            // After this paint and its flush to the window.
            QMetaObject::invokeMethod(
                this, [this] { m_shownAt = m_clock.nsecsElapsed(); }, Qt::QueuedConnection);
        return false;
    }

private:
    Db::LookupCombo *m_combo;
    const QElapsedTimer &m_clock;
    qint64 m_arrivedAt = -1, m_narrowedAt = -1, m_shownAt = -1;
};

double ms(qint64 nanoseconds) {
    return double(nanoseconds) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"appdir"_s, u"the program directory with ONBAKO.mdb"_s);
    parser.addOption({u"form"_s, u"form"_s, u"name"_s, u"CD_SAKYO"_s});
    parser.addOption({u"combo"_s, u"combo"_s, u"name"_s, u"DBCombo1"_s});
    parser.addOption({u"text"_s, u"what is typed, one character a key"_s, u"text"_s, u"love"_s});
    parser.addOption(
        {u"first-after"_s, u"ms between the form shown and the first key"_s, u"ms"_s, u"300"_s});
    parser.addOption({u"fresh"_s, u"build the cache of folded keys from nothing"_s});
    parser.addOption({u"hold"_s, u"ms to keep the window after the last key (to look at it)"_s,
                      u"ms"_s, u"0"_s});
    parser.process(app);
    const QString appDir = parser.positionalArguments().value(0);
    const QString formName = parser.value(u"form"_s);

    if (parser.isSet(u"fresh"_s))
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(Db::LookupCache::pathFor(appDir + u"/ONBAKO.mdb"_s) + suffix);

    AppDriver driver;
    if (!driver.start(appDir)) {
        say(u"start-up failed"_s);
        return 1;
    }
    // The backup check is over after the first seconds of work; the keys are
    // timed after it, as the other actions of the benchmark are.
    waitFor([] { return !BackupCheck::isRunning(); }, 120000);
    say(u"peak-at-menu\t%1 KiB"_s.arg(ProcessMemory::peakKiB()));

    QElapsedTimer clock;
    clock.start();
    Form *form = driver.open(formName);
    auto *combo =
        qobject_cast<Db::LookupCombo *>(driver.control(formName, parser.value(u"combo"_s)));
    if (!form || !combo || !combo->lookupIndex()) {
        say(u"no narrowing combo"_s);
        return 1;
    }
    const qint64 shownAt = clock.nsecsElapsed();
    form->activateWindow();
    combo->lineEdit()->setFocus();
    if (parser.isSet(u"fresh"_s)) {
        combo->lookupIndex()->waitUntilCurrent();
        say(u"cache-built\t%1 ms\t%2 bytes"_s.arg(ms(clock.nsecsElapsed() - shownAt), 0, 'f', 1)
                .arg(QFileInfo(Db::LookupCache::pathFor(appDir + u"/ONBAKO.mdb"_s)).size()));
    }
    waitFor(
        [&] {
            return ms(clock.nsecsElapsed() - shownAt) >= parser.value(u"first-after"_s).toInt();
        },
        60000);

    KeyWatch watch(combo, clock);
    const QList<uint> characters = parser.value(u"text"_s).toUcs4();
    for (uint character : characters) {
        const QString key = QString::fromUcs4(reinterpret_cast<const char32_t *>(&character), 1);
        watch.reset();
        const qint64 sentAt = clock.nsecsElapsed();
        QProcess xdotool;
        xdotool.start(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"0"_s, key});
        waitFor([&] { return watch.shownAt() >= 0; }, 5000);
        xdotool.waitForFinished(1000);
        if (watch.shownAt() < 0) {
            say(u"%1\tno offers shown within 5 s"_s.arg(key));
            continue;
        }
        say(u"key %1\t%2 ms from xdotool\t%3 ms from arrival\t%4 offered\t'%5'"_s.arg(key)
                .arg(ms(watch.shownAt() - sentAt), 0, 'f', 2)
                .arg(ms(watch.shownAt() - watch.arrivedAt()), 0, 'f', 2)
                .arg(combo->narrowedValues().size())
                .arg(combo->currentText()));
        // A typist's pace, so one key's paint is not folded into the next.
        waitFor([] { return false; }, 150);
    }
    // What the worker costs when it compares the form's lists with the
    // database and finds nothing changed, as at every later start.
    combo->lookupIndex()->waitUntilCurrent();
    QElapsedTimer pass;
    pass.start();
    combo->lookupIndex()->requestUpdate();
    combo->lookupIndex()->waitUntilCurrent();
    say(u"update-pass\t%1 ms"_s.arg(double(pass.nsecsElapsed()) / 1e6, 0, 'f', 1));
    say(u"peak-session\t%1 KiB"_s.arg(ProcessMemory::peakKiB()));
    const int hold = parser.value(u"hold"_s).toInt();
    QElapsedTimer held;
    held.start();
    waitFor([&] { return held.elapsed() >= hold; }, hold + 1000);
    driver.close(formName);
    return 0;
}
