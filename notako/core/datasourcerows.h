#pragma once

#include <QList>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace Db::Detail {

// The rows of a result, in order. A result that can be read again by key keeps
// only the row numbers of its base tables (8 bytes a table and row), so a list
// of a million albums costs 8 MB; a read-only result keeps its values. Held in
// blocks, so a long list grows without copying itself.
//
// A keyed result may know its end before its middle: its last rows read from
// the end, and how many lie unread between them and the rows read from the
// start. The rows read later from the start fill that gap; once it is filled,
// the rows are one run again.
class Rows {
public:
    // The key of a row that was a member but had gone when the rows between
    // were read (only a table read without a snapshot loses rows so).
    static constexpr qint64 GoneKey = std::numeric_limits<qint64>::min();

    // keysPerRow: the number of base tables; 0 for a result that keeps values.
    void reset(int keysPerRow) {
        m_stride = size_t(keysPerRow);
        clear();
    }
    void clear() {
        m_keys.clear();
        m_values.clear();
        m_back.clear();
        m_unread = 0;
        m_endKnown = false;
        m_count = 0;
    }
    // Every row, the unread ones included.
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    int keysPerRow() const { return int(m_stride); }

    // The rows read from the start, which come first.
    size_t readFromStart() const { return m_stride ? m_keys.size() / m_stride : m_values.size(); }
    // Whether the last rows are known, with the number of rows before them.
    bool endKnown() const { return m_endKnown; }
    // Rows neither read from the start nor from the end.
    size_t unread() const { return m_unread; }
    bool isUnread(size_t row) const {
        return row >= readFromStart() && row < readFromStart() + m_unread;
    }
    // Whether a reader from the start has all the rows it may add.
    bool full() const { return m_endKnown && m_unread == 0; }

    // The next row from the start; none once the rows are full.
    void appendKeys(const qint64 *keys) {
        if (full())
            return;
        m_keys.insert(m_keys.end(), keys, keys + m_stride);
        if (!m_endKnown) {
            ++m_count;
            return;
        }
        if (--m_unread == 0)
            joinTheEnd();
    }
    void appendValues(QList<QVariant> values) {
        m_values.push_back(std::move(values));
        ++m_count;
    }
    // The end is known: `unread` rows lie between those read from the start
    // and the last rows, which prependToEnd() brings.
    void setUnread(size_t unread) {
        m_endKnown = true;
        m_unread = unread;
        m_count = readFromStart() + unread;
        if (m_unread == 0)
            joinTheEnd();
    }
    // Rows read from the end, in order, just before those read from the end
    // already; as many of them as are unread.
    void prependToEnd(const std::vector<qint64> &keys) {
        const size_t rows = qMin(keys.size() / m_stride, m_unread);
        m_back.insert(m_back.begin(), keys.end() - std::ptrdiff_t(rows * m_stride), keys.end());
        m_unread -= rows;
        if (m_unread == 0)
            joinTheEnd();
    }
    // Keys read backwards from the end, the last first, of `wanted` asked for:
    // they go before those read from the end already. Fewer than wanted
    // leaves nothing between to be read, so the rest counted is gone; false then.
    bool takeFromTheEnd(std::vector<qint64> backwards, size_t wanted) {
        const size_t read = backwards.size() / m_stride;
        std::reverse(backwards.begin(), backwards.end());
        prependToEnd(backwards);
        if (read >= wanted)
            return true;
        markUnreadGone();
        return false;
    }
    // The unread rows turned out to be gone.
    void markUnreadGone() {
        const std::vector<qint64> gone(m_stride, GoneKey);
        while (m_unread > 0)
            appendKeys(gone.data());
    }
    // The first key of the rows read from the end (their first table's).
    std::optional<qint64> firstKeyOfEnd() const {
        if (m_back.empty())
            return std::nullopt;
        return m_back.front();
    }
    size_t readFromEnd() const { return m_stride ? m_back.size() / m_stride : 0; }

    qint64 key(size_t row, int table) const {
        const size_t start = readFromStart();
        if (row < start)
            return m_keys[row * m_stride + size_t(table)];
        return m_back[(row - start - m_unread) * m_stride + size_t(table)];
    }
    const QList<QVariant> &values(size_t row) const { return m_values[row]; }
    void erase(size_t row) {
        if (m_stride == 0) {
            m_values.erase(m_values.begin() + std::ptrdiff_t(row));
        } else if (isUnread(row)) {
            --m_unread; // never the current row, which is read
        } else if (row < readFromStart()) {
            const auto first = m_keys.begin() + std::ptrdiff_t(row * m_stride);
            m_keys.erase(first, first + std::ptrdiff_t(m_stride));
        } else {
            const auto first =
                m_back.begin() + std::ptrdiff_t((row - readFromStart() - m_unread) * m_stride);
            m_back.erase(first, first + std::ptrdiff_t(m_stride));
        }
        --m_count;
    }

private:
    void joinTheEnd() {
        m_keys.insert(m_keys.end(), m_back.begin(), m_back.end());
        m_back.clear();
    }

    size_t m_stride = 1;
    std::deque<qint64> m_keys;
    std::deque<QList<QVariant>> m_values;
    std::deque<qint64> m_back;
    size_t m_unread = 0;
    bool m_endKnown = false;
    size_t m_count = 0;
};

} // namespace Db::Detail
