/*
 * Follows the windows of an X display through the server's event stream and sends faked input to
 * the programs on it. The constructor connects, checks the extensions and selects events on the
 * root window. After that, drain takes events off the queue and handle turns them into entries of
 * m_windows and m_lastPaint, keyed by window id. The waits test conditions over these two tables
 * again after each pump. No thread reads in the background, so the tables are as fresh as the last
 * pump. Callers check isOpen first, because the other methods use the connection untested.
 */
#include "xwatch.h"

#include <xcb/damage.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Owns a reply that xcb allocated with malloc and the caller must free. Null, from a failed
// request, is allowed: test with bool before using the arrow. An object must not be copied, or
// both copies would free the same reply.
template <typename T> struct Reply {
    T *value;
    explicit Reply(T *v)
        : value(v) {}
    ~Reply() { std::free(value); }
    T *operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

// keycode searches this table by name; a key missing from it has no keysym and ends as keycode 0.
struct Keysym {
    const char *name;
    xcb_keysym_t value;
};

// The few keys the benchmark presses.
constexpr Keysym Keysyms[] = {
    {"space", 0x20},  {"Tab", 0xff09}, {"Return", 0xff0d},    {"Escape", 0xff1b},
    {"Home", 0xff50}, {"End", 0xff57}, {"Next", 0xff56},      {"Prior", 0xff55},
    {"Down", 0xff54}, {"Up", 0xff52},  {"Control_L", 0xffe3}, {"Shift_L", 0xffe1},
    {"0", 0x30},      {"1", 0x31},     {"2", 0x32},           {"3", 0x33},
    {"4", 0x34},      {"5", 0x35},     {"6", 0x36},           {"7", 0x37},
    {"8", 0x38},      {"9", 0x39},
};

} // namespace

// Either failure leaves m_connection null and m_error set, which is what isOpen and error report.
XWatch::XWatch(const QByteArray &display) {
    int screenNumber = 0;
    m_connection = xcb_connect(display.constData(), &screenNumber);
    // xcb_connect gives an object even when it fails, so the error is asked for separately and the
    // object still has to be released.
    if (xcb_connection_has_error(m_connection)) {
        m_error = u"no X server at %1"_s.arg(QString::fromLocal8Bit(display));
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    // The display string may name a screen, and the iterator steps that many times from the first:
    // ":0.1" gives 1, one step, and so the second screen's root.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;

    // These replies are cached by xcb and belong to it, so they are not wrapped in Reply.
    const xcb_query_extension_reply_t *damage =
        xcb_get_extension_data(m_connection, &xcb_damage_id);
    const xcb_query_extension_reply_t *test = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!damage || !damage->present || !test || !test->present) {
        m_error = u"the X server lacks DAMAGE or XTEST"_s;
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    // The server assigns an extension's event numbers at run time; handle adds XCB_DAMAGE_NOTIFY
    // to this base.
    m_damageEvent = damage->first_event;
    // DAMAGE wants the version negotiated before its other requests. The answer is held only to be
    // freed.
    Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));

    // The atoms are fetched before any event is selected, as handle and learn compare and ask with
    // them.
    m_pidAtom = atom("_NET_WM_PID");
    m_nameAtom = atom("_NET_WM_NAME");
    m_utf8Atom = atom("UTF8_STRING");
    m_protocolsAtom = atom("WM_PROTOCOLS");
    m_pingAtom = atom("_NET_WM_PING");
    // Structure events of the root too: a program answers a ping with them.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // From here on the server reports each new child of the root, and track runs only on such a
    // report. A window that already exists gets no entry.
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

XWatch::~XWatch() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Seconds and nanoseconds joined in one number: 2 s and 5 ns give 2000000005. The monotonic clock
// does not jump when the wall clock is set.
XWatch::Clock XWatch::now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return Clock(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The 0 in the request makes the server create an unknown atom, so 0 comes back only when the
// request itself fails.
xcb_atom_t XWatch::atom(const char *name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : 0;
}

// Starts watching a new top-level window. The entry inserted at the end replaces an older one with
// the same number, so no paint time or gone flag is inherited.
void XWatch::track(xcb_window_t id) {
    // The server gives a destroyed window's number to the next one it makes.
    m_lastPaint.remove(id);
    Window window;
    window.id = id;
    window.created = now();
    // Structure events of the window itself: after a window manager reparents
    // it, its unmapping and destruction are no longer told to the root.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before learn reads the properties: a title set in between still arrives as a
    // property event and is read again. In the other order it could be lost.
    xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &mask);
    // Raw rectangles are reported for each drawing without the damage having to be subtracted
    // first. That is why the new id need not be kept.
    xcb_damage_create(m_connection, xcb_generate_id(m_connection), id,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    learn(window);
    m_windows.insert(id, window);
}

// Runs once from track and again whenever the pid or title property changes, since a program may
// set them after creating the window. Each request waits for its reply; if one fails, the old
// value stays.
void XWatch::learn(Window &window) {
    Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window.id, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // The length is in bytes, and one CARDINAL is 4. A missing property has length 0 and leaves
    // pid as it was.
    if (pid && xcb_get_property_value_length(pid.value) == 4)
        window.pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(pid.value)));
    // The limit counts units of 4 bytes, so up to 4096 bytes of title are read.
    Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window.id, m_nameAtom, m_utf8Atom, 0, 1024),
        nullptr));
    if (name)
        window.title =
            QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(name.value)),
                              xcb_get_property_value_length(name.value));
}

// Brings the tables up to date with one event, which stays the caller's to free.
void XWatch::handle(xcb_generic_event_t *event) {
    // The top bit marks events sent by a client, as ping answers are; masking it lets them match
    // the plain types. An error has type 0 and falls through all branches, for instance when a
    // window is destroyed before track reaches it.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
        const auto *create = reinterpret_cast<xcb_create_notify_event_t *>(event);
        if (create->parent == m_root)
            track(create->window);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
        auto found = m_windows.find(property->window);
        if (found != m_windows.end() &&
            (property->atom == m_pidAtom || property->atom == m_nameAtom))
            learn(*found);
    } else if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        const xcb_window_t id = type == XCB_UNMAP_NOTIFY
                                    ? reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window
                                    : reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window;
        // The entry is marked and not removed, so lastPaint can still find the pid of a closed
        // window. The same event may come both through the root and from the window itself;
        // setting the flag twice does no harm.
        auto found = m_windows.find(id);
        if (found != m_windows.end())
            found->gone = true;
    } else if (type == XCB_MAP_NOTIFY) {
        // A window can come back: reparenting a mapped window unmaps it and maps it again.
        auto found = m_windows.find(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
        if (found != m_windows.end())
            found->gone = false;
    } else if (type == XCB_CLIENT_MESSAGE) {
        // A program's answer to a ping comes to the root window.
        const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
        // Words 0 and 1 are the ones waitForEventLoop filled in. The maximum keeps a late answer
        // to an older ping from lowering the serial.
        if (message->type == m_protocolsAtom && message->data.data32[0] == m_pingAtom)
            m_lastPong = std::max(m_lastPong, message->data.data32[1]);
    } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
        const auto *damage = reinterpret_cast<xcb_damage_notify_event_t *>(event);
        auto found = m_windows.find(damage->drawable);
        if (found == m_windows.end())
            return;
        // A text cursor's blink is a rectangle a few pixels wide: not an answer.
        if (damage->area.width <= 4)
            return;
        // This is the time the event is read here, not a time from the server, so a paint is dated
        // no earlier than the pump that fetched it.
        const Clock at = now();
        // 0 stands for not painted yet, and the first time is kept. m_lastPaint is overwritten by
        // each later paint.
        if (!found->firstPaint)
            found->firstPaint = at;
        m_lastPaint.insert(found->id, at);
        static const bool trace = qEnvironmentVariableIsSet("XBENCH_TRACE");
        if (trace)
            std::fprintf(stderr, "paint %.1f ms '%s' %dx%d+%d+%d\n", double(at) / 1e6,
                         qPrintable(found->title), damage->area.width, damage->area.height,
                         damage->area.x, damage->area.y);
    }
}

// Handles what has arrived without blocking, and tells whether there was anything.
bool XWatch::drain() {
    bool any = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
        any = true;
    }
    return any;
}

// Waits at most timeoutMs for events and handles them. Requests are flushed first, or the server
// could not yet have acted on what the caller waits for.
void XWatch::pump(int timeoutMs) {
    xcb_flush(m_connection);
    // While waiting for a reply, xcb may already have moved events from the socket to its own
    // queue. Polling the socket would not show those, so the queue is emptied first.
    if (drain())
        return;
    pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    // The result is not needed: after data, a timeout or a signal the queue is simply read again,
    // and the caller tests its own condition.
    poll(&descriptor, 1, timeoutMs);
    drain();
}

// The condition is tested before the first pump and once more after the last, so even a timeout of
// 0 finds what the tables already hold.
std::optional<XWatch::Clock> XWatch::waitFor(const std::function<std::optional<Clock>()> &done,
                                             int timeoutMs) {
    const Clock deadline = now() + Clock(timeoutMs) * 1000000;
    for (;;) {
        if (const std::optional<Clock> at = done())
            return at;
        const Clock left = deadline - now();
        if (left <= 0)
            return std::nullopt;
        // Rounded up: 0.4 ms left would become 0 and make the loop spin, so it waits 1 ms. The
        // deadline can be overrun by about that much.
        pump(int(left / 1000000) + 1);
    }
}

// A window created exactly at since counts. The time returned is the recorded first paint, which
// may lie before this call.
std::optional<XWatch::Clock> XWatch::waitForNewWindowPaint(pid_t pid, Clock since,
                                                           const QString &title, int timeoutMs) {
    return waitFor(
        [&]() -> std::optional<Clock> {
            for (const Window &window : std::as_const(m_windows))
                if (window.pid == pid && window.created >= since && window.firstPaint &&
                    window.title.contains(title))
                    return window.firstPaint;
            return std::nullopt;
        },
        timeoutMs);
}

std::optional<XWatch::Clock> XWatch::waitForAnyPaint(pid_t pid, Clock since, int timeoutMs) {
    return waitFor(
        [&]() -> std::optional<Clock> {
            // The time returned is the matching window's latest paint. When one pump brings
            // several, that is not the first after since.
            for (auto it = m_lastPaint.cbegin(); it != m_lastPaint.cend(); ++it)
                if (it.value() > since && m_windows.value(it.key()).pid == pid)
                    return it.value();
            return std::nullopt;
        },
        timeoutMs);
}

// Succeeds when no painted, mapped window matches, so it also returns at once for a window that
// was never seen. The time is when this was noticed.
std::optional<XWatch::Clock> XWatch::waitForWindowGone(pid_t pid, const QString &title,
                                                       int timeoutMs) {
    return waitFor(
        [&]() -> std::optional<Clock> {
            for (const Window &window : std::as_const(m_windows))
                if (window.pid == pid && window.title == title && window.firstPaint && !window.gone)
                    return std::nullopt;
            return now();
        },
        timeoutMs);
}

// The latest paint over all windows of pid, closed ones included, or 0 when there was none.
XWatch::Clock XWatch::lastPaint(pid_t pid) const {
    Clock last = 0;
    for (auto it = m_lastPaint.cbegin(); it != m_lastPaint.cend(); ++it)
        if (m_windows.value(it.key()).pid == pid)
            last = std::max(last, it.value());
    return last;
}

// Each inner wait gets the full timeoutMs, so the whole can take longer. With quietMs 50: a paint
// at 100 ms, a ping answered at 400 and a paint at 405 differ from the 100 noted before the ping,
// so another round runs; it changes nothing, and 405 is returned.
std::optional<XWatch::Clock> XWatch::waitForSettledPaint(pid_t pid, Clock since, int quietMs,
                                                         int timeoutMs) {
    if (!waitForAnyPaint(pid, since, timeoutMs))
        return std::nullopt;
    for (;;) {
        waitForQuiet(pid, quietMs, timeoutMs);
        // Taken before the ping, so a paint during the round trip or the second quiet spell shows
        // as a difference.
        const Clock beforePing = lastPaint(pid);
        if (!waitForEventLoop(pid, timeoutMs))
            break;
        // What it paints once back in its loop belongs to the answer too.
        waitForQuiet(pid, quietMs, timeoutMs);
        if (lastPaint(pid) == beforePing)
            break;
    }
    return lastPaint(pid);
}

// Each paint moves the end: with quietMs 50, a paint at 100 ms sets it to 150 and one at 130 moves
// it to 180. The deadline bounds this for a program that never stops painting.
void XWatch::waitForQuiet(pid_t pid, int quietMs, int timeoutMs) {
    const Clock deadline = now() + Clock(timeoutMs) * 1000000;
    for (;;) {
        const Clock last = lastPaint(pid);
        const Clock quietUntil = last + Clock(quietMs) * 1000000;
        const Clock current = now();
        if (current >= quietUntil || current >= deadline)
            return;
        pump(int((std::min(quietUntil, deadline) - current) / 1000000) + 1);
    }
}

// Any painted window of pid that is not gone will do as the target; without one it returns false
// at once.
bool XWatch::waitForEventLoop(pid_t pid, int timeoutMs) {
    xcb_window_t target = 0;
    for (const Window &window : std::as_const(m_windows))
        if (window.pid == pid && window.firstPaint && !window.gone)
            target = window.id;
    if (!target)
        return false;
    // The serial stands where the time stamp would; the answer carries it back.
    const uint32_t serial = ++m_pingsSent;
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 tells the server that the data is 32-bit words, which it needs to convert the byte
    // order between clients.
    ping.format = 32;
    ping.window = target;
    ping.type = m_protocolsAtom;
    ping.data.data32[0] = m_pingAtom;
    ping.data.data32[1] = serial;
    ping.data.data32[2] = target;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever that client has selected.
    xcb_send_event(m_connection, 0, target, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&ping));
    xcb_flush(m_connection);
    return waitFor(
               [this, serial]() -> std::optional<Clock> {
                   // Serials start at 1, so the initial 0 answers no ping. An answer to a later
                   // ping would count too.
                   if (m_lastPong >= serial)
                       return now();
                   return std::nullopt;
               },
               timeoutMs)
        .has_value();
}

// Prints the tables as they stand, without reading new events.
void XWatch::dump(pid_t pid) const {
    for (const Window &window : std::as_const(m_windows))
        if (window.pid == pid)
            std::fprintf(stderr, "window %x pid %d title '%s' painted %d gone %d\n", window.id,
                         int(window.pid), qPrintable(window.title), window.firstPaint != 0,
                         int(window.gone));
}

// Reads waiting events without blocking, then returns a copy that later events do not update. The
// title must match exactly.
std::optional<XWatch::Window> XWatch::window(pid_t pid, const QString &title) {
    pump(0);
    for (const Window &window : std::as_const(m_windows))
        if (window.pid == pid && window.title == title && window.firstPaint && !window.gone)
            return window;
    return std::nullopt;
}

// The window's origin is asked for at each press, so a moved window is still hit: origin 200,150
// with x 10 and y 20 gives 210,170 on the root.
void XWatch::pressButton(const Window &window, int x, int y) {
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window.id, m_root, 0, 0), nullptr));
    if (!origin)
        return;
    // Detail 0 makes the motion absolute. It must come first, as the press carries no position and
    // lands where the pointer is.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                        int16_t(origin->dst_x + x), int16_t(origin->dst_y + y), 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

void XWatch::releaseButton() {
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

void XWatch::click(const Window &window, int x, int y) {
    pressButton(window, x, y);
    releaseButton();
}

// Goes from name to keysym to the key that carries it in the server's present mapping, which is
// fetched on each call. Returns 0 when the name or the key is not found.
xcb_keycode_t XWatch::keycode(const char *keysymName) {
    xcb_keysym_t wanted = 0;
    for (const Keysym &keysym : Keysyms)
        if (std::strcmp(keysym.name, keysymName) == 0)
            wanted = keysym.value;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // Both ends are included: keycodes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)),
        nullptr));
    if (!mapping || !wanted)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.value);
    // Each keycode has a row of keysyms, and only the first, unshifted one is compared. With 7 per
    // row and a lowest keycode of 8, index 2 reads entry 14 and stands for keycode 10.
    for (int code = 0; code < count; ++code)
        if (keysyms[code * mapping->keysyms_per_keycode] == wanted)
            return xcb_keycode_t(setup->min_keycode + code);
    return 0;
}

// Only queues the event; the callers flush.
void XWatch::fakeKey(xcb_keycode_t code, bool press) {
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Modifiers go down before the key and come up after it in reverse order, so the program sees the
// key with them held.
void XWatch::key(const char *keysymName, bool control, bool shift) {
    const xcb_keycode_t controlCode = keycode("Control_L");
    const xcb_keycode_t shiftCode = keycode("Shift_L");
    if (control)
        fakeKey(controlCode, true);
    if (shift)
        fakeKey(shiftCode, true);
    const xcb_keycode_t code = keycode(keysymName);
    fakeKey(code, true);
    fakeKey(code, false);
    if (shift)
        fakeKey(shiftCode, false);
    if (control)
        fakeKey(controlCode, false);
    xcb_flush(m_connection);
}

// The keycode is remembered so that releaseKey lifts the same key. There is room for one held key,
// so each press needs its release before the next.
void XWatch::pressKey(const char *keysymName) {
    m_heldKey = keycode(keysymName);
    fakeKey(m_heldKey, true);
    xcb_flush(m_connection);
}

void XWatch::releaseKey() {
    fakeKey(m_heldKey, false);
    xcb_flush(m_connection);
}
