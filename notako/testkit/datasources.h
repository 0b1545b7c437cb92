#pragma once

#include "testappdir.h"

#include "notako/core/datasource.h"

#include <QProcess>

#include <memory>

// A data source on the fixture's database, refreshed (a failure is printed).
std::unique_ptr<Db::DataSource> openSource(const TestAppDir &dir, const QString &recordSource,
                                           const QVariantList &parameters = {});

// The current row's value of a field as text, or the failure's message.
QString fieldText(const Db::DataSource &source, const QString &field);

// The first value of a query on any database file (a backup, a copy), read
// through a read-only connection of its own; empty when it cannot be read.
QString scalarIn(const QString &databasePath, const QString &sql);

// A second program on the database: the sqlite3 shell in a process of its own,
// holding locks and transactions as another user's program would.
class OtherProgram {
public:
    explicit OtherProgram(const QString &databasePath);
    ~OtherProgram();
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // Runs statements and waits until the shell has run them; false when it
    // did not answer or reported an error.
    bool run(const QString &sql);
    // Hands statements (or shell commands such as ".system sleep 0.2") to the
    // shell and returns at once: the shell goes on by itself, as a program would.
    void send(const QString &sql);

private:
    QProcess m_shell;
    int m_done = 0;
};
