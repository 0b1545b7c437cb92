#pragma once

#include "rowreader.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace Db {
class Connection;
}

namespace Db::Detail {

// The keys of a SELECT over tables, read a page at a time as they are shown.
// The statement runs on a read-only connection of its own, whose snapshot
// fixes the result's membership when it opens and never holds back a write of
// the program's; the snapshot is let go once the last key is read. The rest of
// the keys is read by a statement that yields the keys alone, on the same
// snapshot, where it finds the rows in the same order; or, for a result of
// one table in key order, its last keys first (see readsFromTheEnd).
class KeysetPages : public RowReader {
public:
    // keyed: the statement with each base table's rowid after its `visible`
    // columns; keysOnly: the same with the rowids alone.
    KeysetPages(Connection &connection, int visible, int tables);
    ~KeysetPages() override;
    KeysetPages(const KeysetPages &) = delete;
    KeysetPages &operator=(const KeysetPages &) = delete;

    Status open(const QString &keyed, const QString &keysOnly, const QVariantList &parameters);
    // Whether it reads a page at a time (else every key at once, on the
    // program's connection: without write-ahead logging, or in a transaction).
    bool paged() const { return m_handle != nullptr; }
    // Receives the values of the first screen, which come with their keys.
    void setFirstScreen(std::function<void(int row, QList<QVariant> values)> receiver) {
        m_firstScreen = std::move(receiver);
    }

    Status fetch(Rows &rows, int limit) override;
    bool atEnd() const override { return m_atEnd; }
    bool holdsSnapshot() const override { return paged() && !m_atEnd; }
    // A result of one table in key order, read page by page: its last keys
    // come from the same statement in reverse, on the same snapshot.
    bool readsFromTheEnd() const override { return !m_atEnd && m_reversible; }
    Status fetchFromTheEnd(Rows &rows, int limit) override;

private:
    Status fetchRemainingKeys(Rows &rows);
    bool samePlan(const QByteArray &keysOnly) const;
    bool inKeyOrder() const;
    QByteArray countStatement() const;
    QByteArray backwardsStatement(int limit, size_t offset) const;
    Status finish(int resultCode);

    Connection &m_connection;
    int m_visible;
    int m_tables;
    sqlite3 *m_handle = nullptr; // the reader's own connection, when paged
    sqlite3_stmt *m_statement = nullptr;
    QByteArray m_keysOnly; // empty when the keys alone would come in another order
    QVariantList m_parameters;
    std::function<void(int, QList<QVariant>)> m_firstScreen;
    bool m_reversible = false;
    bool m_atEnd = false;
};

} // namespace Db::Detail
