#pragma once

#include "rowreader.h"

#include <QString>

namespace Db {
class Connection;
}

namespace Db::Detail {

// The keys of a table, in key order, read a page at a time by statements of
// their own, up to the largest key the table held when it was opened: rows
// that others add later are no members. The last keys can be read first, and
// the rows between counted through the table's count, which SQLite keeps
// cheap, less the rows before and after them.
class TableKeys : public RowReader {
public:
    TableKeys(Connection &connection, const QString &table);
    // Notes the largest key; fails when the table cannot be read.
    Status open();
    Status fetch(Rows &rows, int limit) override;
    bool atEnd() const override { return m_atEnd; }
    bool readsFromTheEnd() const override { return true; }
    Status fetchFromTheEnd(Rows &rows, int limit) override;

private:
    // The largest key still to read from the start.
    qint64 upperKey(const Rows &rows) const;

    Connection &m_connection;
    QString m_table; // quoted
    qint64 m_lastKey = 0;
    qint64 m_lastRead = 0;
    bool m_atEnd = false;
};

} // namespace Db::Detail
