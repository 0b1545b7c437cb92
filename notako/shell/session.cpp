#include "session.h"

#include "processvalues.h"

#include "notako/core/connection.h"
#include "notako/core/lookupindex.h"

namespace Session {

namespace {

struct Held {
    std::shared_ptr<Db::Connection> connection;
    std::shared_ptr<Db::LookupIndex> lookups;
};

Held &held() {
    static Held session;
    return session;
}

} // namespace

void open() {
    Db::Status status;
    // Opened before held() is first made, so the registries of open
    // connections and indexes outlive this holder at the program's end.
    Held session;
    session.connection = Db::Connection::open(ProcessValues::DatabasePath, &status);
    if (session.connection)
        session.lookups = Db::LookupIndex::forDatabase(ProcessValues::DatabasePath);
    held() = std::move(session);
}

void release() {
    // The index first: it holds a share of the connection.
    held().lookups.reset();
    held().connection.reset();
}

} // namespace Session
