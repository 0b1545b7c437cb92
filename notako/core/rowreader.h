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
    // Reads the next `limit` members; every one left when limit is 0.
    virtual Status fetch(Rows &rows, int limit) = 0;
    // Whether every member has been read.
    virtual bool atEnd() const = 0;
    // Whether it holds a snapshot of the file open, which keeps the log from
    // starting over until the reader is done.
    virtual bool holdsSnapshot() const { return false; }
};

} // namespace Db::Detail
