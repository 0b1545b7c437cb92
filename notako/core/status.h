#pragma once

#include <QString>

#include <utility>

namespace Db {

// The outcome of a data step. Failures are values, so each handler decides what
// to do with them: end silently, show its fixed message, or skip to a fallback.
class [[nodiscard]] Status {
public:
    enum class Kind {
        Ok,
        NotOpen,      // the database could not be opened, or no record source ran
        Busy,         // locked by another program
        NoCurrentRow, // before first, after last, or just deleted
        RowDeleted,   // the row was deleted through another data source
        ReadOnly,     // DISTINCT or aggregate results, or a column that is not a table column
        NoSuchField,
        InvalidValue, // a value the column cannot take (text in a number column)
        Sql,          // any other database error
    };

    Status() = default;
    static Status success() { return {}; }
    static Status failure(Kind kind, QString message) { return Status(kind, std::move(message)); }

    bool ok() const { return m_kind == Kind::Ok; }
    explicit operator bool() const { return ok(); }
    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }

private:
    Status(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message)) {}
    Kind m_kind = Kind::Ok;
    QString m_message;
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value)) {}
    Result(Status status)
        : m_status(std::move(status)) {}
    bool ok() const { return m_status.ok(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return m_value; }
    const Status &status() const { return m_status; }

private:
    T m_value{};
    Status m_status;
};

} // namespace Db
