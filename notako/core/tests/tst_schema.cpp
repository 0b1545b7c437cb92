// The collection database as the schema defines it.
#include "notako/core/schema.h"
#include "notako/testkit/testappdir.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
// Opens the file with its own SQLite handle and returns the detail text of each EXPLAIN QUERY PLAN
// row, joined by " / ", so a test can look for phrases such as "SCAN" or "TEMP B-TREE". The
// statement is only planned, never run, which is why the placeholders in the test rows can stay
// unbound.
QString queryPlan(const QString &path, const QString &statement) {
    sqlite3 *handle = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &handle);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(handle, (u"EXPLAIN QUERY PLAN "_s + statement).toUtf8().constData(), -1,
                       &stmt, nullptr);
    QStringList details;
    // Column 3 of an EXPLAIN QUERY PLAN row is its readable detail; the ones before it number the
    // steps. A statement that did not prepare leaves stmt null and gives no details.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        details << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    // The statement has to go first: sqlite3_close refuses to close a handle that still has one
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return details.join(u" / "_s);
}
} // namespace

// Each test works on a TestAppDir of its own, so album numbers start at 1 and no test sees
// another's rows. A slot ending in _data supplies the rows for the slot of the same name, which
// then runs once per row.
class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void columnsStandInTheirOrder_data();
    void columnsStandInTheirOrder();
    void onlyTheKeysRefuseEmptyValues();
    void deletedAlbumNumbersNeverReturn();
    void deletingAnAlbumLeavesItsOtherRows();
    void trackNumbersSortAsText();
    void searchesAndJoinsUseIndexes_data();
    void searchesAndJoinsUseIndexes();
    void theUpkeepReadsIndexesAlone_data();
    void theUpkeepReadsIndexesAlone();
    void existingFileIsNeverOverwritten();
};

// The order matters as well as the names, since an INSERT without a column list, like those of the
// bench data writer, fills columns by position. The half-width ｱｰﾃｨｽﾄﾒｲ is part of the name:
// SQLite would not find the column under its full-width spelling.
void SchemaTest::columnsStandInTheirOrder_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("albums") << u"音楽コレクション"_s
                            << u"アルバムID|タイトル|ｱｰﾃｨｽﾄﾒｲ|アーティスト名|ジャンル|レーベル|"
                               u"リリース日|収録メディア|収録曲数|購入日|購入価格|備考"_s;
    QTest::newRow("tracks") << u"収録曲"_s << u"ID|アルバムID|曲順|収録曲|コメント"_s;
    QTest::newRow("listenings") << u"視聴日"_s << u"ID|日付|アルバムID|日付ID|メモ"_s;
    QTest::newRow("totals") << u"視聴合計"_s << u"ID|アルバムID|日付ID|合計"_s;
}

void SchemaTest::columnsStandInTheirOrder() {
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TestAppDir dir;
    // cid is the position of a column in its table, so sorting by it compares the declared order.
    // A missing table yields no rows and fails the comparison.
    QCOMPARE(dir.column(u"SELECT name FROM pragma_table_info('%1') ORDER BY cid"_s.arg(table)),
             columns);
}

void SchemaTest::onlyTheKeysRefuseEmptyValues() {
    TestAppDir dir;
    // Joins every table to its own columns and keeps those that are NOT NULL or part of a key. pk
    // is asked for separately because an INTEGER PRIMARY KEY need not report notnull, and
    // "notnull" is quoted because it is an SQLite keyword.
    const QString notNull = dir.column(
        u"SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p "
        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' AND (p.\"notnull\" OR p.pk) "
        "ORDER BY 1"_s);
    QCOMPARE(notNull, u"収録曲.ID|視聴合計.ID|視聴日.ID|音楽コレクション.アルバムID"_s);
    // A row of defaults alone has to be accepted, with the title left null rather than filled with
    // an empty text.
    dir.exec(u"INSERT INTO 音楽コレクション DEFAULT VALUES"_s);
    QCOMPARE(dir.scalar(u"SELECT count(*) FROM 音楽コレクション WHERE タイトル IS NULL"_s), u"1"_s);
}

// Without AUTOINCREMENT SQLite would give the next album the highest number plus one, so after
// deleting 2 it would hand out 2 again. Rows of a deleted album stay in the other tables, and a
// reused number would attach its tracks and listenings to the new album.
void SchemaTest::deletedAlbumNumbersNeverReturn() {
    TestAppDir dir;
    dir.exec(u"INSERT INTO 音楽コレクション DEFAULT VALUES; INSERT INTO 音楽コレクション DEFAULT "
             "VALUES;"_s);
    QCOMPARE(dir.column(u"SELECT アルバムID FROM 音楽コレクション"_s), u"1|2"_s);
    dir.exec(u"DELETE FROM 音楽コレクション WHERE アルバムID = 2"_s);
    dir.exec(u"INSERT INTO 音楽コレクション DEFAULT VALUES"_s);
    QCOMPARE(dir.column(u"SELECT アルバムID FROM 音楽コレクション"_s), u"1|3"_s);
}

// Deleting an album must not cascade. The three counts are joined into one text, so "111" means
// one row left in each table; a cascade into 視聴日 alone would give "101".
void SchemaTest::deletingAnAlbumLeavesItsOtherRows() {
    TestAppDir dir;
    dir.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
             "INSERT INTO 収録曲 (アルバムID, 曲順) VALUES (1, '1');"
             "INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('1997-05-03', 1, '997');"
             "INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (1, '997', 1);"
             "DELETE FROM 音楽コレクション;"_s);
    QCOMPARE(dir.scalar(u"SELECT (SELECT count(*) FROM 収録曲) || (SELECT count(*) FROM 視聴日) "
                        "|| (SELECT count(*) FROM 視聴合計)"_s),
             u"111"_s);
}

// 曲順 is compared character by character, so "10" comes before "2". A numeric column would give
// 1|2|10 instead.
void SchemaTest::trackNumbersSortAsText() {
    TestAppDir dir;
    dir.exec(u"INSERT INTO 収録曲 (アルバムID, 曲順) VALUES (1, '2'), (1, '10'), (1, '1')"_s);
    QCOMPARE(dir.column(u"SELECT 曲順 FROM 収録曲 ORDER BY 曲順"_s), u"1|10|2"_s);
}

void SchemaTest::searchesAndJoinsUseIndexes_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("title search") << u"SELECT * FROM 音楽コレクション WHERE タイトル = 'x'"_s;
    QTest::newRow("genre search") << u"SELECT * FROM 音楽コレクション WHERE ジャンル = 'x'"_s;
    QTest::newRow("tracks of an album") << u"SELECT 収録曲.曲順 FROM 収録曲 WHERE アルバムID = 7"_s;
    QTest::newRow("song-title search")
        << u"SELECT 音楽コレクション.アルバムID FROM 音楽コレクション INNER JOIN 収録曲 ON "
           "音楽コレクション.アルバムID = 収録曲.アルバムID WHERE 収録曲.収録曲 = 'x'"_s;
    QTest::newRow("browser: two criteria")
        << u"SELECT * FROM 音楽コレクション WHERE ｱｰﾃｨｽﾄﾒｲ = ? AND アーティスト名 = ?"_s;
    // A range on the integer key counts as a search of the table, although it returns every album
    // with a positive number.
    QTest::newRow("browser: show all") << u"SELECT * FROM 音楽コレクション WHERE アルバムID > 0"_s;
    QTest::newRow("browser: sort by title")
        << u"Select * From 音楽コレクション Order By タイトル"_s;
    QTest::newRow("browser: sort by reading")
        << u"Select * From 音楽コレクション Order By ｱｰﾃｨｽﾄﾒｲ"_s;
    QTest::newRow("browser: sort by artist")
        << u"Select * From 音楽コレクション Order By アーティスト名"_s;
    QTest::newRow("browser: sort by genre")
        << u"Select * From 音楽コレクション Order By ジャンル"_s;
    QTest::newRow("chosen album") << u"SELECT * FROM 音楽コレクション WHERE アルバムID =  7"_s;
    QTest::newRow("tracks of an album by track order")
        << u"Select * From 収録曲 WHERE アルバムID =  7 Order By 曲順"_s;
    QTest::newRow("listening dates")
        << u"SELECT 日付 FROM 視聴日 WHERE アルバムID = 7 ORDER BY 日付"_s;
    QTest::newRow("period count")
        << u"SELECT COUNT(日付ID) FROM 視聴日 WHERE アルバムID = 7 AND 日付ID = '997'"_s;
    QTest::newRow("period row")
        << u"SELECT * FROM 視聴合計 WHERE アルバムID = 7 AND 日付ID = '997'"_s;
    QTest::newRow("ranking")
        << u"SELECT アルバムID, 合計 FROM 視聴合計 WHERE 日付ID = '総合' ORDER BY 合計 DESC "
           "LIMIT 10"_s;
    // The sum runs downwards and the album number upwards, so an index has to match both
    // directions; otherwise SQLite sorts the last term in a temporary B-tree and the test fails.
    QTest::newRow("ranking, next rank")
        << u"SELECT 視聴合計.アルバムID, 視聴合計.合計 FROM 視聴合計 WHERE 視聴合計.日付ID = ? "
           "AND 視聴合計.アルバムID <>  3 ORDER BY 視聴合計.合計 DESC, 視聴合計.アルバムID "
           "LIMIT 10"_s;
    // Both sort terms belong to 視聴合計, so its index can deliver the order while each title is
    // fetched by album number.
    QTest::newRow("best 1000")
        << u"SELECT 視聴合計.アルバムID, 音楽コレクション.タイトル, 視聴合計.合計 FROM 視聴合計 "
           "INNER JOIN 音楽コレクション ON 視聴合計.アルバムID = 音楽コレクション.アルバムID "
           "WHERE 視聴合計.日付ID = ? ORDER BY 視聴合計.合計 DESC, 視聴合計.アルバムID "
           "LIMIT 1000"_s;
    QTest::newRow("totals upkeep, counts")
        << u"SELECT 日付ID, COUNT(*) FROM 視聴日 WHERE アルバムID = ?1 AND 日付ID IS NOT NULL "
           "AND 日付ID <> ?2 GROUP BY 日付ID"_s;
    // Every index entry ends in the rowid, so an index on アルバムID and 日付ID already yields this
    // order without a sort.
    QTest::newRow("totals upkeep, an album's rows")
        << u"SELECT rowid, 日付ID, 合計 FROM 視聴合計 WHERE アルバムID = ?1 ORDER BY 日付ID, "
           "rowid"_s;
}

void SchemaTest::searchesAndJoinsUseIndexes() {
    QFETCH(QString, statement);
    TestAppDir dir;
    const QString plan = queryPlan(dir.databasePath(), statement);
    // An unindexed plan reads whole tables ("SCAN t") or sorts afresh.
    QVERIFY2(!plan.contains(u"SCAN 音楽コレクション"_s) || plan.contains(u"USING"_s),
             qPrintable(plan));
    // Stricter than for the albums, where the sort statements read the whole table in index order:
    // here even a scan through an index fails. "SCAN 視聴" covers both 視聴日 and 視聴合計.
    QVERIFY2(!plan.contains(u"SCAN 収録曲"_s) && !plan.contains(u"SCAN 視聴"_s), qPrintable(plan));
    QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
}

// The totals upkeep reads every listening of an album: from the index alone,
// not with a seek into the table for each.
void SchemaTest::theUpkeepReadsIndexesAlone_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("period keys of the listenings")
        << u"SELECT rowid, 日付, 日付ID FROM 視聴日 WHERE アルバムID = ?1"_s;
    QTest::newRow("counts per period")
        << u"SELECT 日付ID, COUNT(*) FROM 視聴日 WHERE アルバムID = ?1 AND 日付ID IS NOT NULL "
           "AND 日付ID <> ?2 GROUP BY 日付ID"_s;
    // Needs 日付 directly after アルバムID in the index; with another column between them the dates of
    // one album would have to be sorted.
    QTest::newRow("the register's dates in order")
        << u"SELECT rowid, 日付 FROM 視聴日 WHERE アルバムID = 7 ORDER BY 日付"_s;
}

void SchemaTest::theUpkeepReadsIndexesAlone() {
    QFETCH(QString, statement);
    TestAppDir dir;
    const QString plan = queryPlan(dir.databasePath(), statement);
    // SQLite says COVERING only when every column the statement uses comes from the index. Adding
    // a column to one of these statements can therefore fail this test until the index holds it
    // too.
    QVERIFY2(plan.contains(u"USING COVERING INDEX"_s), qPrintable(plan));
    QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
}

// TestAppDir has already made the database, so creating it again has to fail with a message and
// leave the stored row as it was.
void SchemaTest::existingFileIsNeverOverwritten() {
    TestAppDir dir;
    dir.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('kept')"_s);
    QString error;
    QVERIFY(!Schema::createDatabaseFile(dir.databasePath(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(dir.scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"kept"_s);
}

QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_schema.moc"
