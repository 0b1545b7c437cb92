#pragma once

#include "rowreader.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace Db {
class Connection;
}

namespace Db::Detail {

// A one-column DISTINCT list over one table, read a page at a time in the
// column's order, each page by a statement of its own. Through an index that
// leads with the column, each statement gives one value (a seek), so a list of
// a few values over many rows does not read every row; otherwise a page of
// them. It holds no snapshot: each page reads what is stored at that moment.
class DistinctPages : public RowReader {
public:
    // Null when the statement is not of that shape (a single column of one
    // table, no ordering, grouping, join or parameter).
    static std::unique_ptr<DistinctPages> forStatement(Connection &connection,
                                                       const QString &statement);
    Status fetch(Rows &rows, int limit) override;
    bool atEnd() const override { return m_atEnd; }

private:
    explicit DistinctPages(Connection &connection)
        : m_connection(connection) {}
    Status fetchStepwise(Rows &rows, int limit);

    Connection &m_connection;
    QString m_firstPage; // the statement for the first page (or value)
    QString m_nextPage;  // the same, for the values after ?1
    QString m_afterNull; // the same, after a first page that ended on no value
    QVariant m_last;     // the last value read
    bool m_stepwise = false;
    bool m_atEnd = false;
};

} // namespace Db::Detail
