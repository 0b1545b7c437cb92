#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>

// Watches an X server from outside the programs on it, as a user's eyes do:
// which windows appear, when each is painted, when one goes. Paints are seen
// through the DAMAGE extension (every drawing into a window is reported), and
// input is sent through XTEST, so the programs get the same events as from a
// real mouse and keyboard.
class XWatch {
public:
    using Clock = std::int64_t; // nanoseconds on CLOCK_MONOTONIC

    struct Window {
        xcb_window_t id = 0;
        pid_t pid = 0; // from _NET_WM_PID, 0 while not known
        QString title;
        Clock created = 0;
        Clock firstPaint = 0;
        bool gone = false;
    };

    explicit XWatch(const QByteArray &display);
    ~XWatch();
    XWatch(const XWatch &) = delete;
    XWatch &operator=(const XWatch &) = delete;

    // Every window of pid, on stderr: what a failed step saw.
    void dump(pid_t pid) const;
    bool isOpen() const { return m_connection != nullptr; }
    QString error() const { return m_error; }

    static Clock now();
    static double milliseconds(Clock from, Clock to) { return (to - from) / 1e6; }

    // Waits for the first paint of a window of pid that was created after since
    // and whose title contains title (any window when empty); its time, or
    // nothing after timeoutMs.
    std::optional<Clock> waitForNewWindowPaint(pid_t pid, Clock since, const QString &title,
                                               int timeoutMs);
    // Waits for any paint of a window of pid after since.
    std::optional<Clock> waitForAnyPaint(pid_t pid, Clock since, int timeoutMs);
    // Waits until the window of pid with this title is destroyed or unmapped.
    std::optional<Clock> waitForWindowGone(pid_t pid, const QString &title, int timeoutMs);
    // Waits for the paints that answer an input made at since: the last paint of
    // a burst that begins after since and ends with quietMs without one and
    // with the program back in its event loop (waitForEventLoop). A button
    // repaints itself released before it acts, so the first paint after a
    // click is not yet the answer.
    std::optional<Clock> waitForSettledPaint(pid_t pid, Clock since, int quietMs, int timeoutMs);
    // Lets paints settle: returns once no window of pid has been painted for quietMs.
    void waitForQuiet(pid_t pid, int quietMs, int timeoutMs);
    // Waits until the program has come back to its event loop: it answers a
    // _NET_WM_PING sent to one of its windows. A program busy for longer than
    // a quiet spell paints its answer only after that, so a step is over once
    // a ping comes back with no paint after it. False when none answers.
    bool waitForEventLoop(pid_t pid, int timeoutMs);

    // The window of pid with this title, shown and not gone.
    std::optional<Window> window(pid_t pid, const QString &title);

    // Input, as from a real device. Positions are in pixels inside the window's
    // client area.
    void click(const Window &window, int x, int y);
    void key(const char *keysymName, bool control = false, bool shift = false);
    // Sends the release half of the last press later, so that a measurement
    // can start at the release, when a button acts.
    void pressButton(const Window &window, int x, int y);
    void releaseButton();
    void pressKey(const char *keysymName);
    void releaseKey();

private:
    void pump(int timeoutMs);
    bool drain();
    Clock lastPaint(pid_t pid) const;
    void handle(xcb_generic_event_t *event);
    void track(xcb_window_t id);
    void learn(Window &window);
    std::optional<Clock> waitFor(const std::function<std::optional<Clock>()> &done, int timeoutMs);
    xcb_atom_t atom(const char *name);
    xcb_keycode_t keycode(const char *keysymName);
    void fakeKey(xcb_keycode_t code, bool press);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    QString m_error;
    QHash<xcb_window_t, Window> m_windows;
    QHash<xcb_window_t, Clock> m_lastPaint;
    xcb_atom_t m_pidAtom = 0;
    xcb_atom_t m_nameAtom = 0;
    xcb_atom_t m_utf8Atom = 0;
    xcb_atom_t m_protocolsAtom = 0;
    xcb_atom_t m_pingAtom = 0;
    uint32_t m_pingsSent = 0;
    uint32_t m_lastPong = 0;
    xcb_keycode_t m_heldKey = 0;
};
