#pragma once

// Shared by the two halves of DatabaseFile: the copy and its replacing.
#include "status.h"

#include <QString>

#include <sqlite3.h>

namespace DatabaseFile::Detail {

constexpr int BusyTimeoutMs = 5000;

inline Db::Status fail(const QString &message) {
    return Db::Status::failure(Db::Status::Kind::Sql, message);
}

QString errorOf(sqlite3 *handle);

// A private connection for whole-file work, apart from the forms' shared one;
// closed however the function that opened it ends.
struct OwnedHandle {
    sqlite3 *handle = nullptr;
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;
    ~OwnedHandle() { sqlite3_close(handle); }
    int exec(const char *sql) const { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }
};

// The file exists and starts with the SQLite header.
Db::Status checkHeader(const QString &path);
// Removes a copy and whatever journal SQLite may have left beside it.
void removeCopy(const QString &path);

} // namespace DatabaseFile::Detail
