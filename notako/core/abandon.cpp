/*
 * Carries a stop request to loops through an atomic flag and to SQLite through sqlite3_interrupt,
 * with a mutex guarding the handle that both sides use.
 */
#include "abandon.h"

#include <sqlite3.h>

namespace Db {

void Abandon::request() {
    m_requested = true;
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (m_handle)
        sqlite3_interrupt(m_handle);
}

void Abandon::attach(sqlite3 *handle) {
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_handle = handle;
    }
    // A request made before the connection was attached still stops it.
    if (m_requested)
        sqlite3_interrupt(handle);
}

void Abandon::detach() {
    // Waits for a request() that is still interrupting, so the caller can close the handle once
    // this returns.
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_handle = nullptr;
}

AttachedConnection::AttachedConnection(Abandon *abandon, sqlite3 *handle)
    : m_abandon(abandon) {
    if (m_abandon)
        m_abandon->attach(handle);
}

AttachedConnection::~AttachedConnection() {
    if (m_abandon)
        m_abandon->detach();
}

} // namespace Db
