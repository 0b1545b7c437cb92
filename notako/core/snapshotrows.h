#pragma once

#include "connection.h"
#include "rowreader.h"

namespace Db::Detail {

// A read-only result (DISTINCT, an aggregate, an expression) read whole when
// it opens: its rows keep their values, as they stood then.
class SnapshotRows : public RowReader {
public:
    // A statement prepared, with its parameters bound.
    explicit SnapshotRows(Statement statement, int columns)
        : m_statement(std::move(statement))
        , m_columns(columns) {}
    Status fetch(Rows &rows, int limit) override;
    bool atEnd() const override { return m_atEnd; }

private:
    Statement m_statement;
    int m_columns;
    bool m_atEnd = false;
};

} // namespace Db::Detail
