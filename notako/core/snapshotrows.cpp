#include "snapshotrows.h"

#include <sqlite3.h>

namespace Db::Detail {

// Every row at once, whatever the limit: the statement is not kept open.
Status SnapshotRows::fetch(Rows &rows, int) {
    if (m_atEnd)
        return Status::success();
    m_atEnd = true;
    int rc;
    while ((rc = m_statement.step()) == SQLITE_ROW) {
        QList<QVariant> values;
        for (int c = 0; c < m_columns; ++c)
            values << m_statement.column(c);
        rows.appendValues(std::move(values));
    }
    if (rc != SQLITE_DONE)
        return m_statement.connection()->failure(rc);
    m_statement = Statement();
    return Status::success();
}

} // namespace Db::Detail
