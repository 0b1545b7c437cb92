// The bound data source: membership, moves, edits, appends, deletes, and the
// failures a form's handler has to trap.
#include "notako/boundwidgets/boundcontrols.h"
#include "notako/core/connection.h"
#include "notako/core/datasource.h"
#include "notako/core/jetsql.h"
#include "notako/testkit/datasources.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Db::DataSource;
using Db::Status;

namespace {

// A bare table name, so the tests that use it as record source read the whole table without any
// SELECT. The others pass a SELECT over the same table.
const QString Albums = u"音楽コレクション"_s;

// One INSERT per title, so in the fresh database of each test the keys 1, 2, ... follow the order
// of the list. The title goes into the SQL as it stands and must hold no quote; the test that
// needs quotes writes its own INSERT.
void addAlbums(const TestAppDir &dir, const QStringList &titles) {
    for (const QString &title : titles)
        dir.exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('%1')"_s.arg(title));
}

// Albums 1 to count titled t0001, t0002, ...: their title order is their key order.
void addNumberedAlbums(const TestAppDir &dir, int count) {
    // The recursion yields 1 first and then checks the limit: a count of 3 gives 1, 2, 3, and a
    // count of 0 would still give one row. arg() fills the lowest-numbered marker, so printf's
    // %04d passes through it unchanged.
    dir.exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO 音楽コレクション (タイトル) SELECT printf('t%04d', i) FROM n"_s.arg(count));
}

// The C++ twin of printf('t%04d') above: 7 gives t0007 and 1000 gives t1000. From 10000 on the
// padding no longer helps, as t10000 sorts before t1001, and title order would part from key
// order.
QString numberedTitle(int album) {
    return u"t"_s + QString::number(album).rightJustified(4, u'0');
}

} // namespace

// QTest calls init() before each test function and again before each of its data rows, so the
// tests can count on keys that start at 1. The sources are locals of the test functions and are
// gone before cleanup() takes the directory away.
class DataSourceTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_dir = std::make_unique<TestAppDir>(); }
    void cleanup() { m_dir.reset(); }

    void dialect_data();
    void dialect();
    void refreshMakesTheFirstRowCurrent();
    void emptyResultHasNoCurrentRow();
    void movesStopAtTheMarkers();
    void appendIsStoredAtOnceAndJoinsTheEnd();
    void othersAppendsAppearOnlyAfterRefresh();
    void rowDeletedElsewhereFailsToRead();
    void deleteLeavesNoCurrentRowUntilTheNextMove();
    void editsGoToTheirOwnTable_data();
    void editsGoToTheirOwnTable();
    void readOnlyResults_data();
    void readOnlyResults();
    void numberedKeysAreNotWritable();
    void textParametersAreMatchedLiterally();
    void boundControlsFollowTheCurrentRow();
    void aMoveWritesPendingEditsFirst();
    void restoreDropsUnsavedEdits();
    void tableSourceFetchesLazily();
    void aLongSelectIsReadInPages();
    void theLastRowIsTheLastOfTheResult_data();
    void theLastRowIsTheLastOfTheResult();
    // Borrows the other test's rows; the fetch works because both tests read the same column name,
    // recordSource.
    void fromTheLastRowEveryRowIsReached_data() { theLastRowIsTheLastOfTheResult_data(); }
    void fromTheLastRowEveryRowIsReached();
    void aWriteReleasesAListsSnapshot();
    void valuesFollowTheirRowsPastTheCache_data();
    void valuesFollowTheirRowsPastTheCache();
    void failuresAreValues_data();
    void failuresAreValues();
    void lockedDatabaseIsBusy();

private:
    std::unique_ptr<TestAppDir> m_dir;
};

void DataSourceTest::dialect_data() {
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("sqlite");
    // Without TOP the text must come back unchanged, its trailing blank included.
    QTest::newRow("no TOP") << u"SELECT * FROM t WHERE a = 1 "_s
                            << u"SELECT * FROM t WHERE a = 1 "_s;
    // The number leaves the front and returns as LIMIT behind ORDER BY, the place where SQLite
    // accepts it.
    QTest::newRow("TOP")
        << u"SELECT TOP 10 アルバムID, 合計 FROM 視聴合計 ORDER BY 視聴合計.合計 DESC"_s
        << u"SELECT アルバムID, 合計 FROM 視聴合計 ORDER BY 視聴合計.合計 DESC LIMIT 10"_s;
    // The blank that already ends the text separates it from LIMIT, so one blank stands there and
    // not two. The keywords keep the case they came in.
    QTest::newRow("lower case, trailing blank") << u"select top 1000 a from t order by a desc "_s
                                                << u"select a from t order by a desc LIMIT 1000"_s;
    QTest::newRow("TOP inside a text is left")
        << u"SELECT a FROM t WHERE b = 'TOP 5'"_s << u"SELECT a FROM t WHERE b = 'TOP 5'"_s;
}

void DataSourceTest::dialect() {
    QFETCH(QString, jet);
    QFETCH(QString, sqlite);
    QCOMPARE(Db::toSqliteDialect(jet), sqlite);
    // Zero and positive numbers carry a blank where the minus would stand. Joined to "= ", 1
    // therefore reads "=  1" with two blanks, the form some record sources below have.
    QCOMPARE(Db::sqlNumber(7), u" 7"_s);
    QCOMPARE(Db::sqlNumber(0), u" 0"_s);
    QCOMPARE(Db::sqlNumber(-3), u"-3"_s);
}

void DataSourceTest::refreshMakesTheFirstRowCurrent() {
    addAlbums(*m_dir, {u"A"_s, u"B"_s});
    auto source = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE アルバムID >=0 "_s);
    QVERIFY(source->isOpen());
    QCOMPARE(source->currentRow(), 0);
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"A"_s);
    QCOMPARE(source->fieldCount(), 12);
    // Field numbers count from 0 in the order of the table's columns, so 3 is the fourth of the
    // twelve.
    QCOMPARE(source->fieldName(3), u"アーティスト名"_s);
}

void DataSourceTest::emptyResultHasNoCurrentRow() {
    auto source = openSource(*m_dir, Albums);
    QVERIFY(source->isOpen());
    // An empty result is not a failure to open: it shows as both markers set at once. Reading a
    // field or jumping to an end then reports NoCurrentRow instead of handing back an empty value.
    QVERIFY(source->bof() && source->eof());
    QVERIFY(!source->hasCurrentRow());
    QCOMPARE(source->value(0).status().kind(), Status::Kind::NoCurrentRow);
    QCOMPARE(source->moveLast().kind(), Status::Kind::NoCurrentRow);
    QCOMPARE(source->moveFirst().kind(), Status::Kind::NoCurrentRow);
}

void DataSourceTest::movesStopAtTheMarkers() {
    addAlbums(*m_dir, {u"A"_s, u"B"_s, u"C"_s});
    auto source = openSource(*m_dir, u"SELECT タイトル FROM 音楽コレクション"_s);
    QVERIFY(source->moveLast());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"C"_s);
    QVERIFY(source->moveNext()); // past the end: a marker, not an error
    QVERIFY(source->eof());
    QVERIFY(!source->hasCurrentRow());
    // The first step past the end succeeds and sets the marker; a second one from the marker fails
    // and leaves the position alone.
    QVERIFY(!source->moveNext());
    // The marker is a position of its own behind the last row, so one step back lands on C and not
    // on B.
    QVERIFY(source->movePrevious());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"C"_s);
    QVERIFY(source->moveFirst());
    QVERIFY(source->movePrevious());
    QVERIFY(source->bof());
    QVERIFY(!source->movePrevious());
    // The same at the front: from the marker before A, one step forward lands on A.
    QVERIFY(source->moveNext());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"A"_s);
}

void DataSourceTest::appendIsStoredAtOnceAndJoinsTheEnd() {
    addAlbums(*m_dir, {u"A"_s});
    auto source = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE アルバムID >=0 "_s);
    QVERIFY(source->addNew());
    QVERIFY(source->isAdding());
    // No field was set between addNew() and update(), yet a row is stored: the database numbers it
    // and the title stays null.
    QVERIFY(source->update());
    QCOMPARE(m_dir->scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"2"_s);
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"A"_s); // the row current before the append
    QVERIFY(source->moveLast());
    QCOMPARE(fieldText(*source, u"アルバムID"_s), u"2"_s);
    // The outer value() unwraps a read that succeeded, the inner one is the null of the column. A
    // failed read would show in status() instead.
    QVERIFY(source->value(u"タイトル"_s).value().isNull());
    QCOMPARE(source->rowCount(), 2);
}

void DataSourceTest::othersAppendsAppearOnlyAfterRefresh() {
    addAlbums(*m_dir, {u"A"_s});
    auto mine = openSource(*m_dir, Albums);
    // A second source of the same program: its append must stay as hidden from the first as the
    // one made by plain SQL below.
    auto other = openSource(*m_dir, Albums);
    QVERIFY(other->addNew());
    QVERIFY(other->update());
    addAlbums(*m_dir, {u"C"_s}); // another program
    QVERIFY(mine->moveLast());
    QCOMPARE(fieldText(*mine, u"タイトル"_s), u"A"_s);
    QCOMPARE(mine->rowCount(), 1);
    QVERIFY(mine->refresh());
    QVERIFY(mine->moveLast());
    // The album A, the blank row of the other source and C make three. C has the highest key and
    // so comes last.
    QCOMPARE(mine->rowCount(), 3);
    QCOMPARE(fieldText(*mine, u"タイトル"_s), u"C"_s);
}

void DataSourceTest::rowDeletedElsewhereFailsToRead() {
    addAlbums(*m_dir, {u"A"_s, u"B"_s});
    auto reader = openSource(*m_dir, Albums);
    auto writer = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE アルバムID = 1"_s);
    // The row is read once before the delete, so its title may already be held by the reader. The
    // next read must report the loss and not repeat the old value.
    QCOMPARE(fieldText(*reader, u"タイトル"_s), u"A"_s);
    QVERIFY(writer->remove());
    QCOMPARE(reader->value(u"タイトル"_s).status().kind(), Status::Kind::RowDeleted);
    // The lost row keeps its place in the reader: B is still row 1, not row 0. valueAt() takes row
    // and field and needs no move.
    QCOMPARE(reader->valueAt(1, 1).value().toString(), u"B"_s);
}

void DataSourceTest::deleteLeavesNoCurrentRowUntilTheNextMove() {
    addAlbums(*m_dir, {u"A"_s, u"B"_s, u"C"_s});
    auto source = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE アルバムID >=0 "_s);
    QVERIFY(source->moveNext());
    QVERIFY(source->remove());
    QVERIFY(!source->hasCurrentRow());
    QCOMPARE(source->value(0).status().kind(), Status::Kind::NoCurrentRow);
    // The removed row B leaves a gap that the cursor stands in, so the next move reaches C and
    // does not skip it.
    QVERIFY(source->moveNext());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"C"_s);
    QCOMPARE(m_dir->column(u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID"_s),
             u"A|C"_s);
    // Deleting the last row: the next move passes the end, the last row is C... then A.
    QVERIFY(source->remove());
    QVERIFY(source->moveNext());
    QVERIFY(source->eof());
    QVERIFY(source->moveLast());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"A"_s);
    QVERIFY(source->remove());
    // No row is left, yet the step out of the gap succeeds as a step to the end marker. Asking for
    // the last row is what fails.
    QVERIFY(source->moveNext());
    QCOMPARE(source->moveLast().kind(), Status::Kind::NoCurrentRow);
}

// The check column is plain SQL run beside the source, so it proves which table received the value
// and not merely what the source shows.
void DataSourceTest::editsGoToTheirOwnTable_data() {
    QTest::addColumn<QString>("recordSource");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("check");
    QTest::newRow("table") << Albums << u"タイトル"_s
                           << u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s;
    // The key is not among the selected fields. The source has to know it all the same to write to
    // the right row.
    QTest::newRow("select without the key")
        << u"SELECT タイトル, ジャンル FROM 音楽コレクション"_s << u"ジャンル"_s
        << u"SELECT ジャンル FROM 音楽コレクション WHERE アルバムID = 1"_s;
    // The key of this table is ID, which the SELECT leaves out, while the アルバムID it does select is
    // not unique to a row.
    QTest::newRow("qualified columns")
        << u"SELECT 収録曲.アルバムID,収録曲.曲順,収録曲.収録曲,収録曲.コメント FROM 収録曲 WHERE "
           "アルバムID =  1"_s
        << u"曲順"_s << u"SELECT 曲順 FROM 収録曲 WHERE ID = 1"_s;
    // Two tables feed one row here, and the title must go to the album table although the SELECT
    // starts from the totals.
    QTest::newRow("join, album column")
        << u"SELECT TOP 1000 視聴合計.アルバムID, 音楽コレクション.タイトル, "
           "音楽コレクション.アーティスト名, 視聴合計.合計 FROM 視聴合計 INNER JOIN "
           "音楽コレクション "
           "ON 視聴合計.アルバムID = 音楽コレクション.アルバムID WHERE 日付ID = ? ORDER BY "
           "視聴合計.合計 DESC"_s
        << u"タイトル"_s << u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s;
    // The same join with a field of the other table: the field that is set decides where the value
    // goes, not the record source as a whole.
    QTest::newRow("join, totals column")
        << u"SELECT TOP 1000 視聴合計.アルバムID, 音楽コレクション.タイトル, "
           "音楽コレクション.アーティスト名, 視聴合計.合計 FROM 視聴合計 INNER JOIN "
           "音楽コレクション "
           "ON 視聴合計.アルバムID = 音楽コレクション.アルバムID WHERE 日付ID = ? ORDER BY "
           "視聴合計.合計 DESC"_s
        << u"合計"_s << u"SELECT 合計 FROM 視聴合計 WHERE ID = 1"_s;
}

void DataSourceTest::editsGoToTheirOwnTable() {
    QFETCH(QString, recordSource);
    QFETCH(QString, field);
    QFETCH(QString, check);
    // One row in each table, each with key 1, as the checks expect. The album number and '総合' let
    // the join find exactly this row.
    m_dir->exec(u"INSERT INTO 音楽コレクション (タイトル, ジャンル) VALUES ('A', 'Jazz');"
                "INSERT INTO 収録曲 (アルバムID, 曲順) VALUES (1, '1');"
                "INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (1, '総合', 3);"_s);
    // The two join rows hold a ? and get the value for 日付ID; the others have no parameter to fill.
    auto source =
        openSource(*m_dir, recordSource,
                   recordSource.contains(u'?') ? QVariantList{u"総合"_s} : QVariantList{});
    QVERIFY(!source->isReadOnly());
    QVERIFY(source->setField(field, u"99"_s));
    QVERIFY(source->update());
    QCOMPARE(m_dir->scalar(check), u"99"_s);
    // Besides the table, the source itself must show the new value after update(), with no refresh
    // between.
    QCOMPARE(fieldText(*source, field), u"99"_s);
}

void DataSourceTest::readOnlyResults_data() {
    QTest::addColumn<QString>("recordSource");
    QTest::addColumn<QString>("values");
    // Two albums share the one value Jazz, so a result row no longer stands for a single table row
    // that an edit could go to.
    QTest::newRow("distinct")
        << u"SELECT DISTINCT 音楽コレクション.ジャンル FROM 音楽コレクション WHERE 0 <= アルバムID "_s
        << u"Jazz"_s;
    QTest::newRow("count") << u"SELECT COUNT(日付ID) AS 合計 FROM 音楽コレクション"_s << u"0"_s;
    // A SUM over no rows still returns one row, holding null, which reads as an empty text.
    QTest::newRow("sum")
        << u"SELECT SUM(合計) FROM 視聴合計 WHERE アルバムID =  1 AND 日付ID <> '総合'"_s << u""_s;
}

void DataSourceTest::readOnlyResults() {
    QFETCH(QString, recordSource);
    QFETCH(QString, values);
    m_dir->exec(u"INSERT INTO 音楽コレクション (ジャンル) VALUES ('Jazz'), ('Jazz')"_s);
    // Counts 備考 in place of 日付ID. Neither inserted album has a value there and COUNT(column) skips
    // nulls, hence the expected 0.
    if (recordSource.contains(u"COUNT"_s))
        recordSource.replace(u"COUNT(日付ID)"_s, u"COUNT(備考)"_s);
    auto source = openSource(*m_dir, recordSource);
    QVERIFY(source->isOpen());
    QVERIFY(source->isReadOnly());
    QCOMPARE(source->rowCount(), 1);
    QCOMPARE(source->value(0).value().toString(), values);
    // The refusal comes from setField() and addNew() themselves, so a handler learns of it before
    // it reaches update().
    QCOMPARE(source->setField(0, u"x"_s).kind(), Status::Kind::ReadOnly);
    QCOMPARE(source->addNew().kind(), Status::Kind::ReadOnly);
}

void DataSourceTest::numberedKeysAreNotWritable() {
    addAlbums(*m_dir, {u"A"_s});
    auto source = openSource(*m_dir, Albums);
    // The source as a whole can be edited, as the other tests do with titles; the key alone is
    // refused, because the database hands out its numbers.
    QCOMPARE(source->setField(u"アルバムID"_s, 5).kind(), Status::Kind::ReadOnly);
    QCOMPARE(m_dir->scalar(u"SELECT アルバムID FROM 音楽コレクション"_s), u"1"_s);
}

void DataSourceTest::textParametersAreMatchedLiterally() {
    addAlbums(*m_dir, {u"A"_s});
    // Inside an SQL text a doubled quote stands for one, so the stored title is It's' OR '1'='1,
    // the very characters of the parameter below.
    m_dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('It''s'' OR ''1''=''1')"_s);
    auto source = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE タイトル = ?"_s,
                             {u"It's' OR '1'='1"_s});
    // The parameter is compared as one value and its quotes and OR have no effect on the
    // condition, so album 1, titled A, is not in the result.
    QCOMPARE(source->rowCount(), 1);
    QCOMPARE(fieldText(*source, u"アルバムID"_s), u"2"_s);
}

void DataSourceTest::boundControlsFollowTheCurrentRow() {
    addAlbums(*m_dir, {u"A"_s, u"B"_s});
    auto source = openSource(*m_dir, Albums);
    QLineEdit title;
    // Binding fills the box at once from the current row; no move or refresh is needed first.
    Db::bindLineEdit(*source, &title, u"タイトル"_s);
    QCOMPARE(title.text(), u"A"_s);
    QVERIFY(source->moveNext());
    QCOMPARE(title.text(), u"B"_s);
    QVERIFY(source->addNew());
    QCOMPARE(title.text(), QString());
    // cancelUpdate() gives up the new row, and restoreBoundControls() then reloads the box. The
    // cursor had stayed on B while the blank record was open.
    source->cancelUpdate();
    source->restoreBoundControls();
    QCOMPARE(title.text(), u"B"_s);
}

void DataSourceTest::aMoveWritesPendingEditsFirst() {
    addAlbums(*m_dir, {u"A"_s, u"B"_s});
    auto source = openSource(*m_dir, Albums);
    QLineEdit title;
    Db::bindLineEdit(*source, &title, u"タイトル"_s);
    // With the old text selected, the typed text replaces it; otherwise New would join A.
    title.selectAll();
    QTest::keyClicks(&title, u"New"_s);
    QVERIFY(source->hasPendingEdits());
    // The edit belongs to the row being left: it must be stored in album 1 before B is loaded, or
    // it would be lost or land in album 2.
    QVERIFY(source->moveNext());
    QCOMPARE(m_dir->column(u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID"_s),
             u"New|B"_s);
    // Clearing a box stores no value.
    title.selectAll();
    QTest::keyClick(&title, Qt::Key_Backspace);
    // Saves without a move. The IS NULL check tells a null from an empty text, which would look
    // the same in the box.
    QVERIFY(source->saveBoundControls());
    QCOMPARE(m_dir->scalar(u"SELECT タイトル IS NULL FROM 音楽コレクション WHERE アルバムID = 2"_s),
             u"1"_s);
}

void DataSourceTest::restoreDropsUnsavedEdits() {
    addAlbums(*m_dir, {u"A"_s});
    auto source = openSource(*m_dir, Albums);
    QLineEdit title;
    Db::bindLineEdit(*source, &title, u"タイトル"_s);
    QTest::keyClicks(&title, u"typed"_s);
    source->restoreBoundControls();
    QCOMPARE(title.text(), u"A"_s);
    QVERIFY(!source->hasPendingEdits());
    // The table is checked after close(), so neither the restore nor the closing may have stored
    // the typed text.
    QVERIFY(source->close());
    QCOMPARE(m_dir->scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"A"_s);
}

void DataSourceTest::tableSourceFetchesLazily() {
    m_dir->exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                "INSERT INTO 収録曲 (アルバムID, 曲順) SELECT i, i FROM n"_s);
    auto source = openSource(*m_dir, u"収録曲"_s);
    // The size of a page is left open on purpose: the test needs no more than that some of the
    // 1000 rows are still unread.
    QVERIFY(source->rowCount() < 1000);
    QVERIFY(source->canFetchMore());
    // The append needs no reading of the rest: own appends stand last.
    QVERIFY(source->addNew());
    // Field 1 is アルバムID, behind the key. The number 5000 lies outside 1 to 1000, so the appended
    // row cannot be mistaken for one of the others.
    QVERIFY(source->setField(1, 5000));
    QVERIFY(source->update());
    QVERIFY(source->moveLast());
    QCOMPARE(fieldText(*source, u"アルバムID"_s), u"5000"_s);
    // Still true after moveLast(): the way to the own append did not read the rows between.
    QVERIFY(source->canFetchMore());
    // One step back needs the row before the append, number 1000, and by then the rest has been
    // read: 1000 rows and the append make 1001.
    QVERIFY(source->movePrevious());
    QCOMPARE(fieldText(*source, u"アルバムID"_s), u"1000"_s);
    QCOMPARE(source->rowCount(), 1001);
    QVERIFY(!source->canFetchMore());
}

void DataSourceTest::failuresAreValues_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("not a database") << QByteArray("this is not a database, only text\n") << true;
    // The length is given because the text has a NUL in it, where a plain char pointer would end:
    // 16 bytes up to and with the NUL and 4 times 7 of garbage make 44.
    QTest::newRow("damaged header")
        << QByteArray("SQLite format 3\0garbagegarbagegarbagegarbage", 44) + QByteArray(4096, 'x')
        << true;
}

void DataSourceTest::failuresAreValues() {
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    const QString path = m_dir->filePath(u"other.mdb"_s);
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    DataSource source(u"Data1"_s);
    source.setDatabaseName(path);
    source.setRecordSource(Albums);
    // The source is built by hand here to get at the Status of refresh(), which is what a form's
    // handler would look at.
    const Status status = source.refresh();
    QVERIFY(!status);
    QVERIFY(!status.message().isEmpty());
    QVERIFY(!source.isOpen());
    QVERIFY(!source.hasCurrentRow());
    // After the failed refresh the source can still be called: moves and saves return a failure as
    // a value.
    QVERIFY(!source.moveNext());
    QVERIFY(!source.saveBoundControls());
    QCOMPARE(QFile::exists(path), create); // never created
}

void DataSourceTest::lockedDatabaseIsBusy() {
    // The timeout is set for the class, not for one connection, so it must be shortened before the
    // source opens and put back at the end for the tests that follow.
    Db::Connection::setBusyTimeout(50);
    sqlite3 *other = nullptr;
    // A raw SQLite handle plays the other program and holds its lock until the ROLLBACK.
    QCOMPARE(sqlite3_open(QFile::encodeName(m_dir->databasePath()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    DataSource source(u"Data1"_s);
    source.setDatabaseName(m_dir->databasePath());
    source.setRecordSource(Albums);
    const Status status = source.refresh();
    QCOMPARE(status.kind(), Status::Kind::Busy);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same source object opens once the lock is gone; the failed attempt leaves nothing behind
    // that has to be reset.
    QVERIFY(source.refresh());
    Db::Connection::setBusyTimeout(3000);
}

// The keys of a long SELECT come a page at a time, from the state at the
// refresh: later pages hold no row that others added since, and writes go
// through while the rest is unread. Inside a transaction its own rows count.
void DataSourceTest::aLongSelectIsReadInPages() {
    m_dir->exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                "INSERT INTO 音楽コレクション (タイトル) SELECT printf('t%04d', i) FROM n"_s);
    const QString sorted = u"SELECT * FROM 音楽コレクション ORDER BY タイトル DESC"_s;
    auto source = openSource(*m_dir, sorted);
    QVERIFY(source->rowCount() < 1000);
    QVERIFY(source->canFetchMore());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"t1000"_s);
    // In descending order t0000 belongs behind t0001, on a page not read yet. Were the later pages
    // read from the present state, the count below would be 1001.
    m_dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('t0000')"_s);
    QVERIFY(source->setField(u"タイトル"_s, u"t1000 edited"_s));
    QVERIFY(source->update());
    source->fetchAll();
    QCOMPARE(source->rowCount(), 1000);
    QVERIFY(source->moveLast());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"t0001"_s);
    QVERIFY(source->moveFirst());
    // The edited row keeps place 0; a changed title does not sort it anew before the next refresh.
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"t1000 edited"_s);

    Status opened;
    auto connection = Db::Connection::open(m_dir->databasePath(), &opened);
    Db::ScopedTransaction transaction(*connection);
    // This row is not committed when the source refreshes, and it sorts first in descending order.
    // Finding it at the top shows that the source reads inside the open transaction.
    QVERIFY(connection->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('zzz')"_s));
    QVERIFY(source->refresh());
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"zzz"_s);
}

// All three give the same order, because the padded titles sort as the keys do, so one set of
// expected numbers serves them all.
void DataSourceTest::theLastRowIsTheLastOfTheResult_data() {
    QTest::addColumn<QString>("recordSource");
    QTest::newRow("table") << Albums;
    QTest::newRow("select") << u"SELECT * FROM 音楽コレクション WHERE アルバムID > 0"_s;
    QTest::newRow("select, sorted") << u"SELECT * FROM 音楽コレクション ORDER BY タイトル"_s;
}

// Far more rows than one page: the last row is the last album, and a row
// appended through the source is a row of it at once, where the cursor is.
void DataSourceTest::theLastRowIsTheLastOfTheResult() {
    QFETCH(QString, recordSource);
    addNumberedAlbums(*m_dir, 1000);
    auto source = openSource(*m_dir, recordSource);
    QVERIFY(source->canFetchMore());
    QVERIFY(source->moveLast());
    QCOMPARE(fieldText(*source, u"アルバムID"_s), u"1000"_s);
    // Positions count from 0: the place is exact at once, 999 for the 1000th album.
    QCOMPARE(source->currentRow(), 999);
    QCOMPARE(source->rowCount(), 1000);
    QVERIFY(!source->canFetchMore());

    QVERIFY(source->refresh());
    QVERIFY(source->canFetchMore());
    // Unlike addNew() with update(), which leave the old row current, this makes the new row
    // current, here with most of the table still unread.
    QVERIFY(source->appendBlankRow());
    QCOMPARE(fieldText(*source, u"アルバムID"_s), u"1001"_s);
    QVERIFY(source->currentRow() < source->rowCount());
    QCOMPARE(source->valueAt(source->currentRow(), 0).value().toString(), u"1001"_s);
    source->fetchAll();
    QCOMPARE(source->rowCount(), 1001);
    // Reading the rest may shift where the append stands, so the cursor has to move along with it:
    // album 1000 takes place 999 and the append comes behind it.
    QCOMPARE(source->valueAt(source->currentRow(), 0).value().toString(), u"1001"_s);
    QCOMPARE(source->valueAt(999, 0).value().toString(), u"1000"_s);
}

// The last row may be read before the rows between: walking back from it,
// and on from the first page, meets every album once, in order, and a write
// meanwhile (which reads the rest) moves no row.
void DataSourceTest::fromTheLastRowEveryRowIsReached() {
    QFETCH(QString, recordSource);
    addNumberedAlbums(*m_dir, 1000);
    auto source = openSource(*m_dir, recordSource);
    const auto id = [&source] { return fieldText(*source, u"アルバムID"_s).toInt(); };
    QVERIFY(source->moveLast());
    QCOMPARE(id(), 1000);
    // Going back from place 999, album n must stand at place n - 1 at each step, though the rows
    // before it may not have been read when the walk starts.
    for (int expected = 999; expected >= 700; --expected) {
        QVERIFY(source->movePrevious());
        QCOMPARE(id(), expected);
        QCOMPARE(source->currentRow(), expected - 1);
    }
    QVERIFY(source->moveTo(300));
    QCOMPARE(id(), 301);
    // Steps of 37 from 0 end exactly on 999, as 27 times 37 is 999, so the first and the last row
    // are both among those sampled.
    for (int row = 0; row < 1000; row += 37)
        QCOMPARE(source->valueAt(row, 0).value().toInt(), row + 1);
    QVERIFY(source->moveTo(500));
    QVERIFY(source->setField(u"備考"_s, u"x"_s));
    QVERIFY(source->update());
    QCOMPARE(source->rowCount(), 1000);
    // Album 501 stands at place 500, before the edit and after it.
    QCOMPARE(id(), 501);
    QVERIFY(source->moveNext());
    QCOMPARE(id(), 502);
    QVERIFY(source->moveLast());
    QCOMPARE(id(), 1000);
    QCOMPARE(source->valueAt(998, 0).value().toInt(), 999);
}

// A long list left open lets the log restart after the program's next write:
// the rest of its keys is read then, from the state at its refresh.
void DataSourceTest::aWriteReleasesAListsSnapshot() {
    addNumberedAlbums(*m_dir, 1000);
    auto list = openSource(*m_dir, u"SELECT * FROM 音楽コレクション ORDER BY タイトル DESC"_s);
    QVERIFY(list->canFetchMore());
    // zzz would be the first row in descending order. It is stored after the list's refresh and
    // must not turn up in it.
    m_dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('zzz')"_s); // another program
    auto album = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE アルバムID = 5"_s);
    QVERIFY(album->setField(u"タイトル"_s, u"saved"_s));
    QVERIFY(album->update());

    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_dir->databasePath()).constData(), &other), SQLITE_OK);
    // A new handle opens the log with its first read. Without this query the checkpoint would find
    // no log to work on.
    QCOMPARE(sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Both start at -1, so the 0 checked below must have come from the call.
    int logFrames = -1;
    int checkpointed = -1;
    // TRUNCATE needs every reader to be off the old log. This handle has no busy timeout, so a
    // snapshot still held would show at once as SQLITE_BUSY.
    const int rc = sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                             &checkpointed);
    sqlite3_close(other);
    QCOMPARE(rc, SQLITE_OK); // no reader holds an old snapshot
    QCOMPARE(logFrames, 0);
    QCOMPARE(list->rowCount(), 1000);
    // The list is still the one from its refresh: t1000 on top, zzz neither shown nor counted.
    QCOMPARE(list->valueAt(0, 1).value().toString(), u"t1000"_s);
    QVERIFY(list->moveLast());
    QCOMPARE(fieldText(*list, u"アルバムID"_s), u"1"_s);
}

void DataSourceTest::valuesFollowTheirRowsPastTheCache_data() {
    theLastRowIsTheLastOfTheResult_data();
}

// More rows read than the values kept, then a row deleted and one appended:
// every row shows its own values, kept or read again.
void DataSourceTest::valuesFollowTheirRowsPastTheCache() {
    QFETCH(QString, recordSource);
    addNumberedAlbums(*m_dir, 1500);
    auto source = openSource(*m_dir, recordSource);
    source->fetchAll();
    for (int row = 0; row < source->rowCount(); ++row)
        QCOMPARE(source->valueAt(row, 1).value().toString(), numberedTitle(row + 1));
    // Place 10 is album 11, titled t0011. Once it is gone, place 9 still shows t0010 while place
    // 10 shows t0012.
    QVERIFY(source->moveTo(10));
    QVERIFY(source->remove());
    QVERIFY(source->appendBlankRow());
    QVERIFY(source->setField(u"タイトル"_s, u"new"_s));
    QVERIFY(source->update());
    QCOMPARE(source->rowCount(), 1500);
    // Rows below 10 keep their number and those from 10 on moved up by one: place 1498 now holds
    // t1500. The append took over place 1499.
    for (int row : {0, 9, 10, 1000, 1498})
        QCOMPARE(source->valueAt(row, 1).value().toString(),
                 numberedTitle(row < 10 ? row + 1 : row + 2));
    // By title "new" would sort before t0001, but an own append stands last until the next
    // refresh, in the sorted result too.
    QCOMPARE(source->valueAt(1499, 1).value().toString(), u"new"_s);
    QCOMPARE(source->currentRow(), 1499);
}

// The widgets in these tests need an application object, which this main creates. The moc include
// has to follow because the test class is declared in a source file.
QTEST_MAIN(DataSourceTest)
#include "tst_datasource.moc"
