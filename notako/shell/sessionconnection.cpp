#include "sessionconnection.h"

#include "processvalues.h"

#include "notako/core/connection.h"

namespace SessionConnection {

namespace {

std::shared_ptr<Db::Connection> &held() {
    static std::shared_ptr<Db::Connection> connection;
    return connection;
}

} // namespace

void open() {
    Db::Status status;
    // Opened before held() is first made, so the registry of open connections
    // outlives this holder at the program's end.
    std::shared_ptr<Db::Connection> connection =
        Db::Connection::open(ProcessValues::DatabasePath, &status);
    held() = std::move(connection);
}

void release() {
    held().reset();
}

} // namespace SessionConnection
