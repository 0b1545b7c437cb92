/*
 * Makes the totals one album has in 視聴合計 agree with its listenings in 視聴日. The keys are brought in
 * line with the dates first, then counted; recount sees nothing but the stored keys, so the
 * reverse order would count stale ones. Both steps read their rows into memory before writing and
 * write only what differs. A failed Status from any step passes straight up and leaves the
 * transaction without its commit.
 */
#include "listeningtotals.h"

#include "periodkey.h"

#include "notako/core/connection.h"

#include <QDate>

#include <sqlite3.h>

#include <map>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;
using Db::Statement;
using Db::Status;

namespace {

// Binds, runs to the end and resets a prepared statement that returns no rows.
Status runWith(Statement &statement, const QVariantList &values) {
    if (Status status = statement.bind(values); !status)
        return status;
    // The result is kept before the reset, which makes the statement ready for the next row's
    // values and has its own result ignored.
    Status status = statement.run();
    (void)statement.reset();
    return status;
}

Status prepareAll(Db::Connection &connection,
                  std::initializer_list<std::pair<Statement *, QString>> statements) {
    for (const auto &[statement, sql] : statements)
        if (Status status = statement->prepare(connection, sql); !status)
            return status;
    return Status::success();
}

// Every listening of the album that has a date gets the key of that date.
Status restamp(Db::Connection &connection, qint64 album) {
    Statement read;
    Statement write;
    if (Status status = prepareAll(
            connection, {{&read, u"SELECT rowid, 日付, 日付ID FROM 視聴日 WHERE アルバムID = ?1"_s},
                         {&write, u"UPDATE 視聴日 SET 日付ID = ?1 WHERE rowid = ?2"_s}});
        !status)
        return status;
    if (Status status = read.bind({album}); !status)
        return status;
    // Changes are gathered first and written after the loop, so that the UPDATE does not alter the
    // table the SELECT is still walking.
    std::vector<std::pair<qint64, QString>> changes;
    int rc;
    while ((rc = read.step()) == SQLITE_ROW) {
        const QVariant date = read.column(1);
        if (date.isNull())
            continue;
        // Ten characters are the date part: "2024-03-05T10:00:00" is read as "2024-03-05".
        const std::optional<QString> key =
            Listening::PeriodKey(QDate::fromString(date.toString().left(10), Qt::ISODate));
        const QVariant stored = read.column(2);
        // A date that yields no key leaves the stored one alone.
        if (key && (stored.isNull() || stored.toString() != *key))
            changes.emplace_back(read.columnInt64(0), *key);
    }
    // Any code but SQLITE_DONE means that rows were missed, so nothing is written from a partial
    // read.
    if (rc != SQLITE_DONE)
        return connection.failure(rc);
    for (const auto &[rowid, key] : changes)
        if (Status status = runWith(write, {key, rowid}); !status)
            return status;
    return Status::success();
}

struct TotalsRow {
    qint64 rowid;
    QVariant key;
    QVariant total;
};

// The type is compared too: a NULL or the text "3" does not hold the count 3, so such a row is
// written again as a number.
bool holds(const QVariant &total, qint64 count) {
    return total.typeId() == QMetaType::LongLong && total.toLongLong() == count;
}

// The album's period and overall rows made to match its listenings' keys.
Status recount(Db::Connection &connection, qint64 album) {
    const QString overall = Listening::overallKey();
    Statement counts;
    Statement rows;
    Statement update;
    Statement remove;
    Statement insert;
    if (Status status = prepareAll(
            connection,
            {{&counts, u"SELECT 日付ID, COUNT(*) FROM 視聴日 WHERE アルバムID = ?1 AND "
                       u"日付ID IS NOT NULL AND 日付ID <> ?2 GROUP BY 日付ID"_s},
             {&rows, u"SELECT rowid, 日付ID, 合計 FROM 視聴合計 WHERE アルバムID = ?1 "
                     u"ORDER BY 日付ID, rowid"_s},
             {&update, u"UPDATE 視聴合計 SET 合計 = ?1 WHERE rowid = ?2"_s},
             {&remove, u"DELETE FROM 視聴合計 WHERE rowid = ?1"_s},
             {&insert, u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (?1, ?2, ?3)"_s}});
        !status)
        return status;

    // Listenings keyed A, A and B give A=2 and B=1 here, and a sum of 3. The query passes over the
    // overall key, which would otherwise appear as a period.
    std::map<QString, qint64> wanted;
    qint64 sum = 0;
    if (Status status = counts.bind({album, overall}); !status)
        return status;
    int rc;
    while ((rc = counts.step()) == SQLITE_ROW) {
        wanted.emplace(counts.column(0).toString(), counts.columnInt64(1));
        sum += counts.columnInt64(1);
    }
    if (rc != SQLITE_DONE)
        return connection.failure(rc);

    std::vector<TotalsRow> existing;
    if (Status status = rows.bind({album}); !status)
        return status;
    while ((rc = rows.step()) == SQLITE_ROW)
        existing.push_back({rows.columnInt64(0), rows.column(1), rows.column(2)});
    if (rc != SQLITE_DONE)
        return connection.failure(rc);

    // The first row of each key stays and takes its count; a second row of the
    // same key, and a row whose key no listening has, go.
    std::set<QString> kept;
    bool overallKept = false;
    for (const TotalsRow &row : existing) {
        const QString key = row.key.toString();
        // A count left unset marks the row for removal. With A=2 and B=1 wanted and the rows A=1,
        // A=2 and C=4 found, the first A becomes 2, the second A and C go, and B and the overall 3
        // are inserted below.
        std::optional<qint64> count;
        if (!row.key.isNull() && key == overall && !overallKept && sum > 0) {
            overallKept = true;
            count = sum;
        } else if (!row.key.isNull() && key != overall && wanted.count(key) &&
                   kept.insert(key).second) {
            count = wanted.at(key);
        }
        Status status = !count                     ? runWith(remove, {row.rowid})
                        : holds(row.total, *count) ? Status::success()
                                                   : runWith(update, {*count, row.rowid});
        if (!status)
            return status;
    }
    // Keys without a row of their own get one now.
    for (const auto &[key, count] : wanted)
        if (!kept.count(key))
            if (Status status = runWith(insert, {album, key, count}); !status)
                return status;
    if (!overallKept && sum > 0)
        if (Status status = runWith(insert, {album, overall, sum}); !status)
            return status;
    return Status::success();
}

template <typename Steps> Status inOneTransaction(Db::Connection &connection, Steps steps) {
    Db::ScopedTransaction transaction(connection);
    if (!transaction.beginStatus())
        return transaction.beginStatus();
    if (Status status = steps(); !status)
        return status; // rolled back
    return transaction.commit();
}

} // namespace

// An album number of 0 or less returns before a transaction is begun.
Status Listening::UpdateListeningTotals(Db::Connection &connection, qint64 album) {
    if (album <= 0)
        return Status::success();
    return inOneTransaction(connection, [&] {
        Status status = restamp(connection, album);
        return status ? recount(connection, album) : status;
    });
}

Status Listening::RecountListeningTotals(Db::Connection &connection, qint64 album) {
    if (album <= 0)
        return Status::success();
    return inOneTransaction(connection, [&] { return recount(connection, album); });
}
