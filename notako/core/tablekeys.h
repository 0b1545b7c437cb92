#pragma once

#include "rowreader.h"

#include <QString>

namespace Db {
class Connection;
}

namespace Db::Detail {

// The keys of a table, in key order, read a page at a time by statements of
// their own, up to the largest key the table held when it was opened: rows
// that others add later are no members.
class TableKeys : public RowReader {
public:
    TableKeys(Connection &connection, const QString &table);
    // Notes the largest key; fails when the table cannot be read.
    Status open();
    Status fetch(Rows &rows, int limit) override;
    bool atEnd() const override { return m_atEnd; }

private:
    Connection &m_connection;
    QString m_table; // quoted
    qint64 m_lastKey = 0;
    qint64 m_lastRead = 0;
    bool m_atEnd = false;
};

} // namespace Db::Detail
