#pragma once

#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// The benchmark's baseline: the SQL behind an action, run through the SQLite C
// API on the same file, with nothing of ours in between. No window can beat it.
class SqlBaseline {
public:
    // Opened as NOTAKO opens the file (shared, write-ahead log, full sync).
    explicit SqlBaseline(const QString &path);
    ~SqlBaseline();
    SqlBaseline(const SqlBaseline &) = delete;
    SqlBaseline &operator=(const SqlBaseline &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Runs a statement with text parameters and reads every column of its
    // first `limit` rows (all rows when limit < 0). Returns the rows read.
    int rows(const QString &sql, int limit = -1, const QVariantList &parameters = {});
    // Runs a statement that returns no rows, committed on its own.
    void exec(const QString &sql);
    // The first value of a query with text parameters, as a number or text.
    qint64 number(const QString &sql, const QVariantList &parameters = {});
    QString text(const QString &sql, const QVariantList &parameters = {});

    // The first screenful of a grid or a form.
    static constexpr int Screen = 30;

private:
    sqlite3_stmt *prepare(const QString &sql, const QVariantList &parameters);

    sqlite3 *m_handle = nullptr;
    QString m_error;
};
