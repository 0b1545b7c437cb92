#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program directory with a fresh, empty collection database from
// the schema, and the process-wide paths pointed at it.
class TestAppDir {
public:
    TestAppDir();
    ~TestAppDir();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString databasePath() const;
    QString filePath(const QString &name) const;

    // Runs statements on the database through a connection of its own.
    void exec(const QString &sql) const;
    // The first column of every row of a query, joined by "|" (nulls as "<null>").
    QString column(const QString &sql) const;
    // The first value of a query, or an empty text.
    QString scalar(const QString &sql) const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
