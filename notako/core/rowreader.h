#pragma once

#include "datasourcerows.h"
#include "status.h"

namespace Db::Detail {

// One way of reading the members of a result, a page at a time. Each owns what
// it reads with (its statements, a connection of its own) for as long as it
// has members left to read, and appends what it reads to the result's rows.
class RowReader {
public:
    // A table source reads its keys this many at a time; a SELECT keeps the
    // values of this many first rows with its keys.
    static constexpr int PageSize = 256;

    virtual ~RowReader() = default;
    // Reads the next `limit` members; every one left when limit is 0. Stops
    // once the rows are full (their end read, and the rows between).
    virtual Status fetch(Rows &rows, int limit) = 0;
    // Whether every member has been read.
    virtual bool atEnd() const = 0;
    // Whether it holds a snapshot of the file open, which keeps the log from
    // starting over until the reader is done.
    virtual bool holdsSnapshot() const { return false; }

    // Whether it can read the last members before those between: a long
    // list's last row is then shown without reading the rest.
    virtual bool readsFromTheEnd() const { return false; }
    // Reads `limit` more members from the end, before those read from there
    // already; the first time, it also counts the members not yet read.
    virtual Status fetchFromTheEnd(Rows &, int) { return Status::success(); }
};

} // namespace Db::Detail
