#pragma once

#include <QList>
#include <QVariant>

#include <deque>

namespace Db::Detail {

// The rows of a result, in order. A result that can be read again by key keeps
// only the row numbers of its base tables (8 bytes a table and row), so a list
// of a million albums costs 8 MB; a read-only result keeps its values. Held in
// blocks, so a long list grows without copying itself.
class Rows {
public:
    // keysPerRow: the number of base tables; 0 for a result that keeps values.
    void reset(int keysPerRow) {
        m_stride = size_t(keysPerRow);
        clear();
    }
    void clear() {
        m_keys.clear();
        m_values.clear();
        m_count = 0;
    }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    int keysPerRow() const { return int(m_stride); }

    void appendKeys(const qint64 *keys) {
        m_keys.insert(m_keys.end(), keys, keys + m_stride);
        ++m_count;
    }
    void appendValues(QList<QVariant> values) {
        m_values.push_back(std::move(values));
        ++m_count;
    }
    qint64 key(size_t row, int table) const { return m_keys[row * m_stride + size_t(table)]; }
    const QList<QVariant> &values(size_t row) const { return m_values[row]; }
    void erase(size_t row) {
        if (m_stride > 0) {
            const auto first = m_keys.begin() + std::ptrdiff_t(row * m_stride);
            m_keys.erase(first, first + std::ptrdiff_t(m_stride));
        } else {
            m_values.erase(m_values.begin() + std::ptrdiff_t(row));
        }
        --m_count;
    }

private:
    size_t m_stride = 1;
    std::deque<qint64> m_keys;
    std::deque<QList<QVariant>> m_values;
    size_t m_count = 0;
};

} // namespace Db::Detail
