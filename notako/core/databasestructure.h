#pragma once

#include "status.h"

struct sqlite3;

namespace DatabaseStructure {

// The four tables as the forms need them, each failure named in Japanese for
// the user: the schema's columns in the schema's order (further columns after
// them are accepted when they take an empty value), and each key numbered by
// the database (INTEGER PRIMARY KEY AUTOINCREMENT), so that a deleted album's
// number never comes back.
Db::Status checkTables(sqlite3 *handle);

} // namespace DatabaseStructure
