#pragma once

#include <atomic>
#include <mutex>

struct sqlite3;

namespace Db {

// Stops a long whole-file operation from another thread at once: loops read
// the flag between their steps, and a statement running on an attached
// connection (an integrity check, one long opcode) is interrupted.
class Abandon {
public:
    Abandon() = default;
    Abandon(const Abandon &) = delete;
    Abandon &operator=(const Abandon &) = delete;

    // From any thread; also interrupts what the attached connection runs.
    void request();
    bool requested() const { return m_requested.load(); }
    // The flag itself, for loops that only read it.
    const std::atomic_bool *flag() const { return &m_requested; }

    // While attached, request() interrupts the connection; detach before it closes.
    void attach(sqlite3 *handle);
    void detach();

private:
    std::atomic_bool m_requested{false};
    std::mutex m_mutex;
    sqlite3 *m_handle = nullptr;
};

// Attached for as long as it lives.
class AttachedConnection {
public:
    AttachedConnection(Abandon *abandon, sqlite3 *handle);
    ~AttachedConnection();
    AttachedConnection(const AttachedConnection &) = delete;
    AttachedConnection &operator=(const AttachedConnection &) = delete;

private:
    Abandon *m_abandon;
};

} // namespace Db
