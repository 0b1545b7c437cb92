/*
 * Compares a catalogue database with a report of what a writer had saved to it, and returns each
 * discrepancy as a line of text. checkCatalogue looks up album, track and listening lines as it
 * meets them, but collects field lines first, since a later line can change which stored values
 * are acceptable. It then looks for half-finished rows and, if asked, tests the totals. Queries go
 * through one Reader per call, which keeps its last error, so a failed query is noticed even
 * though its rows look merely empty.
 */
#include "catalogcheck.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

class Reader {
public:
    // A copy is opened as immutable, so SQLite takes no locks on it and expects no changes.
    // Percent-encoding keeps a '?' or '#' in the path from being read as part of the URI syntax.
    // The live file is opened read-write, which lets SQLite roll back a journal left by a killed
    // writer; without the create flag a missing file is an error, not a new empty database.
    Reader(const QString &path, bool asCopy) {
        const QByteArray name =
            asCopy ? "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") +
                         "?immutable=1"
                   : QFile::encodeName(path);
        const int flags = asCopy ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(name.constData(), &m_handle, flags, nullptr) != SQLITE_OK)
            m_error = u"cannot open %1"_s.arg(path);
        // Waits up to five seconds for another connection's lock before a query fails as busy.
        sqlite3_busy_timeout(m_handle, 5000);
    }
    ~Reader() { sqlite3_close(m_handle); }
    const QString &error() const { return m_error; }

    // Every row of a query, its columns joined by a tab.
    QStringList rows(const QString &sql, const QStringList &values = {}) {
        QStringList result;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &stmt, nullptr) !=
            SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
            return result;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray text = values.at(i).toUtf8();
            // SQLite must take its own copy, because text is destroyed at the end of each pass,
            // before the statement is stepped.
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            result << columns.join(u'\t');
        }
        // Rows read before a failure are still returned, so a short result can be trusted only
        // while error() is empty.
        if (rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3 *m_handle = nullptr;
    QString m_error;
};

// A value the child saved, and the ones it tried after that.
struct FieldState {
    QString saved;
    bool hasSaved = false;
    // Emptied by each new save, so it holds just the values that may have replaced the saved one.
    QStringList triedSince;
};

// Each album's totals as "key:total|...", in key order: as kept in 視聴合計,
// or as counted from the log (each key's listenings, and 総合 their sum).
const QString KeptTotals =
    u"SELECT アルバムID, group_concat(t, '|') FROM (SELECT アルバムID, "
    u"coalesce(日付ID, '<null>') || ':' || coalesce(合計, '<null>') AS t FROM 視聴合計 "
    u"ORDER BY アルバムID, 日付ID, ID) GROUP BY アルバムID"_s;
// Two listenings under 020 and one under 999 give "020:2|999:1|総合:3". The result is compared as
// whole text, so both queries must sort their keys alike.
const QString CountedTotals =
    u"SELECT アルバムID, group_concat(t, '|') FROM (SELECT アルバムID, 日付ID || ':' || n AS t "
    u"FROM (SELECT アルバムID, 日付ID, count(*) AS n FROM 視聴日 WHERE アルバムID IS NOT NULL "
    u"AND 日付ID IS NOT NULL GROUP BY アルバムID, 日付ID UNION ALL SELECT アルバムID, '総合', "
    u"count(*) FROM 視聴日 WHERE アルバムID IS NOT NULL AND 日付ID IS NOT NULL "
    u"GROUP BY アルバムID) ORDER BY アルバムID, 日付ID) GROUP BY アルバムID"_s;

QHash<QString, QString> byAlbum(const QStringList &rows) {
    QHash<QString, QString> totals;
    for (const QString &row : rows) {
        const qsizetype tab = row.indexOf(u'\t');
        totals.insert(row.left(tab), row.mid(tab + 1));
    }
    return totals;
}

// The albums whose kept totals are not those counted from the log.
QStringList disagreeing(Reader &db) {
    const QHash<QString, QString> kept = byAlbum(db.rows(KeptTotals));
    const QHash<QString, QString> counted = byAlbum(db.rows(CountedTotals));
    QStringList albums;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // An album with kept totals but no counted listenings yields an empty string here, which
        // differs from any kept text, so it is listed too.
        if (counted.value(it.key()) != *it)
            albums << it.key();
    }
    for (auto it = counted.cbegin(); it != counted.cend(); ++it) {
        if (!kept.contains(it.key()))
            albums << it.key();
    }
    // QHash has no fixed order; sorting makes the message repeatable.
    albums.sort();
    return albums;
}

} // namespace

AlbumTotals readTotals(const QString &path) {
    Reader db(path, false);
    AlbumTotals totals;
    totals.kept = byAlbum(db.rows(KeptTotals));
    totals.counted = byAlbum(db.rows(CountedTotals));
    totals.error = db.error();
    return totals;
}

// An empty result means no problem was found. The first `required` report lines must be in the
// database; a negative value requires them all.
QStringList checkCatalogue(const QString &path, const QList<QStringList> &report, bool asCopy,
                           qsizetype required, TotalsCheck totals) {
    Reader db(path, asCopy);
    if (!db.error().isEmpty())
        return {db.error()};
    QStringList problems;
    const QStringList integrity = db.rows(u"PRAGMA integrity_check"_s);
    if (integrity != QStringList{u"ok"_s})
        problems << u"integrity_check: "_s + integrity.mid(0, 3).join(u"; "_s) + db.error();

    // The row that a track or listening line reports, found by all its values.
    const QHash<QString, QString> rowOf = {
        {u"track"_s, u"SELECT 1 FROM 収録曲 WHERE アルバムID = ? AND 曲順 = ? AND 収録曲 = ? AND "
                     u"コメント = ?"_s},
        {u"listen"_s, u"SELECT 1 FROM 視聴日 WHERE アルバムID = ? AND 日付 = ? AND 日付ID = ? AND "
                      u"coalesce(メモ, '') = ?"_s},
    };
    QHash<QString, FieldState> fields; // album \t column
    for (qsizetype i = 0; i < report.size(); ++i) {
        const QStringList &line = report.at(i);
        const QString kind = line.value(0);
        if (required >= 0 && i >= required) {
            if (kind != u"try")
                continue; // written after the copy, or later: not required
        }
        if (kind == u"box") {
            problems << u"the writer was shown: "_s + line.value(1);
        } else if (kind == u"album") {
            if (db.rows(u"SELECT 1 FROM 音楽コレクション WHERE アルバムID = ?"_s, {line.value(1)})
                    .isEmpty())
                problems << u"album %1 is missing"_s.arg(line.value(1));
        } else if (kind == u"try") {
            fields[line.value(1) + u'\t' + line.value(2)].triedSince << line.value(3);
        } else if (kind == u"field") {
            FieldState &state = fields[line.value(1) + u'\t' + line.value(2)];
            // After try A, field A, try B, either A or B is accepted, but nothing older.
            state = {line.value(3), true, {}};
        } else if (const QString row = rowOf.value(kind); !row.isEmpty()) {
            // A line with fewer than four values leaves parameters unbound, hence NULL, which
            // equals nothing, so the row is reported missing.
            if (db.rows(row, line.mid(1, 4)).isEmpty())
                problems << kind + u" missing: "_s + line.mid(1).join(u' ');
        }
    }
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // Without a save there is no known value to hold the column to.
        if (!it->hasSaved)
            continue;
        const QStringList key = it.key().split(u'\t');
        // The column name comes from the report, which only the harness writes.
        const QStringList stored = db.rows(
            u"SELECT %1 FROM 音楽コレクション WHERE アルバムID = ?"_s.arg(key.at(1)), {key.at(0)});
        // A NULL column and a missing album both read as empty text here.
        const QString value = stored.value(0);
        if (value != it->saved && !it->triedSince.contains(value))
            problems << u"album %1 %2 is '%3', saved was '%4'"_s.arg(key.at(0), key.at(1), value,
                                                                     it->saved);
    }
    // Each add is one action: no blank half of one may stay (the writers delete nothing).
    problems << db.rows(
        u"SELECT 'album ' || アルバムID || ' has no track row' FROM 音楽コレクション a WHERE NOT "
        u"EXISTS (SELECT 1 FROM 収録曲 t WHERE t.アルバムID = a.アルバムID) UNION ALL SELECT "
        u"'track row ' || ID || ' is empty' FROM 収録曲 WHERE アルバムID IS NULL AND 曲順 IS NULL "
        u"AND 収録曲 IS NULL AND コメント IS NULL UNION ALL SELECT 'listening row ' || ID || "
        u"' has no date' FROM 視聴日 WHERE 日付 IS NULL OR アルバムID IS NULL"_s);
    if (totals == TotalsCheck::AgreeWithLog) {
        if (const QStringList off = disagreeing(db); !off.isEmpty())
            problems << u"totals disagree with the log: album "_s + off.join(u", album "_s);
    } else if (totals == TotalsCheck::Consistent) {
        // Copied while a register was open: its album's log may be ahead of
        // the totals, but no upkeep may show half done.
        const QStringList halfDone =
            db.rows(u"SELECT アルバムID FROM 視聴合計 GROUP BY アルバムID HAVING "
                    u"sum(CASE WHEN 日付ID = '総合' THEN 合計 ELSE -合計 END) <> 0 OR "
                    u"min(合計) <= 0 OR count(*) <> count(DISTINCT 日付ID) OR "
                    u"count(CASE WHEN 日付ID = '総合' THEN 1 END) <> 1"_s);
        // Rows 020:2, 999:1 and 総合:3 sum to 3 - 2 - 1 = 0 and pass; 020:2 with 総合:1 gives -1 and
        // the album is named. An album without any totals row forms no group and passes.
        if (!halfDone.isEmpty())
            problems << u"totals not of one upkeep: album "_s + halfDone.join(u", album "_s);
    }
    // Catches queries that failed above and returned no rows, which would otherwise look like
    // nothing to report.
    if (!db.error().isEmpty())
        problems << db.error();
    return problems;
}
