// Each way of reading a result's members on its own, on a real file: what it
// reads a page at a time, what others' writes do to it, and its snapshot.
#include "notako/core/connection.h"
#include "notako/core/distinctpages.h"
#include "notako/core/keysetpages.h"
#include "notako/core/snapshotrows.h"
#include "notako/core/tablekeys.h"
#include "notako/testkit/testappdir.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Db::Detail::RowReader;
using Db::Detail::Rows;

namespace {

// 600 albums, titles "t000" to "t299" twice each (ties for a sort).
void addAlbums(const TestAppDir &dir) {
    dir.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
             "INSERT INTO 音楽コレクション (タイトル, ジャンル) "
             "SELECT printf('t%03d', (i - 1) % 300), printf('g%d', i % 7) FROM n"_s);
}

// Every row as text: its keys, or its values.
QStringList textOf(const Rows &rows) {
    QStringList text;
    for (size_t r = 0; r < rows.size(); ++r) {
        QStringList row;
        if (rows.keysPerRow() == 0)
            for (const QVariant &value : rows.values(r))
                row << value.toString();
        for (int t = 0; t < rows.keysPerRow(); ++t)
            row << QString::number(rows.key(r, t));
        text << row.join(u',');
    }
    return text;
}

// A TRUNCATE checkpoint succeeds at once, from the program's own connection
// as from another, when no reader holds the log back.
bool logCanStartOver(const QString &path, Db::Connection &own) {
    sqlite3_busy_timeout(own.handle(), 0);
    const int ownRc = sqlite3_wal_checkpoint_v2(own.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                nullptr, nullptr);
    sqlite3_busy_timeout(own.handle(), Db::Connection::busyTimeout());
    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &other);
    sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    const int rc =
        sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(other);
    return ownRc == SQLITE_OK && rc == SQLITE_OK;
}

enum class Kind { TableKeys, Keyset, Distinct, Snapshot };
enum class Meanwhile { Nothing, OthersAppend, OthersDelete, OwnWrite };

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Meanwhile)

class RowReadersTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<TestAppDir>();
        addAlbums(*m_dir);
        Db::Status opened;
        m_connection = Db::Connection::open(m_dir->databasePath(), &opened);
        QVERIFY2(m_connection, qPrintable(opened.message()));
    }
    void cleanup() {
        m_connection.reset();
        m_dir.reset();
    }
    void readsAPageThenTheRest_data();
    void readsAPageThenTheRest();
    void theKeysAloneComeInTheSameOrder_data();
    void theKeysAloneComeInTheSameOrder();
    void theEndIsReadBeforeTheRowsBetween_data();
    void theEndIsReadBeforeTheRowsBetween();
    void aFinishedReaderLeavesTheLogToBeEmptied();

private:
    std::unique_ptr<RowReader> open(Kind kind, const QString &sql, Rows &rows);
    std::unique_ptr<TestAppDir> m_dir;
    std::shared_ptr<Db::Connection> m_connection;
};

std::unique_ptr<RowReader> RowReadersTest::open(Kind kind, const QString &sql, Rows &rows) {
    switch (kind) {
    case Kind::TableKeys: {
        rows.reset(1);
        auto keys = std::make_unique<Db::Detail::TableKeys>(*m_connection, u"音楽コレクション"_s);
        return keys->open() ? std::move(keys) : nullptr;
    }
    case Kind::Keyset: {
        rows.reset(1);
        const int from = int(sql.indexOf(u" FROM "_s));
        auto keys = std::make_unique<Db::Detail::KeysetPages>(*m_connection, 1, 1);
        const QString keyed = sql.left(from) + u", 音楽コレクション.rowid"_s + sql.mid(from);
        const QString keysOnly = u"SELECT 音楽コレクション.rowid"_s + sql.mid(from);
        return keys->open(keyed, keysOnly, {}) ? std::move(keys) : nullptr;
    }
    case Kind::Distinct:
        rows.reset(0);
        return Db::Detail::DistinctPages::forStatement(*m_connection, sql);
    case Kind::Snapshot: {
        rows.reset(0);
        Db::Statement statement;
        if (!statement.prepare(*m_connection, sql))
            return nullptr;
        return std::make_unique<Db::Detail::SnapshotRows>(std::move(statement), 1);
    }
    }
    return nullptr;
}

void RowReadersTest::readsAPageThenTheRest_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<int>("firstPage"); // rows after the first fetch
    QTest::addColumn<QString>("last");  // the last row read
    QTest::addColumn<int>("count");
    const QString all = u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID > 0"_s;
    const QString genres =
        u"SELECT DISTINCT 音楽コレクション.ジャンル FROM 音楽コレクション WHERE 0 <= アルバムID "_s;
    const QString titles = u"SELECT DISTINCT タイトル FROM 音楽コレクション"_s;
    const QString count = u"SELECT count(*) FROM 音楽コレクション"_s;
    QTest::newRow("table") << Kind::TableKeys << QString() << Meanwhile::Nothing << 256 << u"600"_s
                           << 600;
    QTest::newRow("table, others append")
        << Kind::TableKeys << QString() << Meanwhile::OthersAppend << 256 << u"600"_s << 600;
    QTest::newRow("table, others delete the last")
        << Kind::TableKeys << QString() << Meanwhile::OthersDelete << 256 << u"599"_s << 599;
    QTest::newRow("table, own write")
        << Kind::TableKeys << QString() << Meanwhile::OwnWrite << 256 << u"600"_s << 600;
    QTest::newRow("keyset") << Kind::Keyset << all << Meanwhile::Nothing << 256 << u"600"_s << 600;
    // Its snapshot fixes the members at the first fetch: a deleted one stays
    // (reading its values then fails), an appended one does not come.
    QTest::newRow("keyset, others append")
        << Kind::Keyset << all << Meanwhile::OthersAppend << 256 << u"600"_s << 600;
    QTest::newRow("keyset, others delete the last")
        << Kind::Keyset << all << Meanwhile::OthersDelete << 256 << u"600"_s << 600;
    QTest::newRow("keyset, own write")
        << Kind::Keyset << all << Meanwhile::OwnWrite << 256 << u"600"_s << 600;
    QTest::newRow("distinct through an index")
        << Kind::Distinct << genres << Meanwhile::Nothing << 7 << u"g6"_s << 7;
    QTest::newRow("distinct in pages")
        << Kind::Distinct << titles << Meanwhile::Nothing << 256 << u"t299"_s << 300;
    // Each page reads what is stored when it is read.
    QTest::newRow("distinct, others append")
        << Kind::Distinct << titles << Meanwhile::OthersAppend << 256 << u"zzz"_s << 301;
    QTest::newRow("snapshot") << Kind::Snapshot << count << Meanwhile::Nothing << 1 << u"600"_s
                              << 1;
    QTest::newRow("snapshot, others append")
        << Kind::Snapshot << count << Meanwhile::OthersAppend << 1 << u"600"_s << 1;
}

void RowReadersTest::readsAPageThenTheRest() {
    QFETCH(Kind, kind);
    QFETCH(QString, sql);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(int, firstPage);
    QFETCH(QString, last);
    QFETCH(int, count);
    Rows rows;
    std::unique_ptr<RowReader> reader = open(kind, sql, rows);
    QVERIFY(reader);
    QVERIFY(reader->fetch(rows, RowReader::PageSize));
    QCOMPARE(int(rows.size()), firstPage);
    QCOMPARE(reader->atEnd(), firstPage == count && kind != Kind::TableKeys);
    switch (meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::OthersAppend:
        m_dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('zzz')"_s);
        break;
    case Meanwhile::OthersDelete:
        m_dir->exec(u"DELETE FROM 音楽コレクション WHERE アルバムID = 600"_s);
        break;
    case Meanwhile::OwnWrite:
        QVERIFY(
            m_connection->exec(u"UPDATE 音楽コレクション SET 備考 = 'x' WHERE アルバムID = 1"_s));
        break;
    }
    // A keyset holds its snapshot until its last key is read, and only so long.
    QCOMPARE(reader->holdsSnapshot(), kind == Kind::Keyset);
    if (kind == Kind::Keyset && meanwhile == Meanwhile::OwnWrite)
        QVERIFY(!logCanStartOver(m_dir->databasePath(), *m_connection));
    QVERIFY(reader->fetch(rows, 0));
    QVERIFY(reader->atEnd());
    QVERIFY(!reader->holdsSnapshot());
    QVERIFY(logCanStartOver(m_dir->databasePath(), *m_connection));
    QCOMPARE(int(rows.size()), count);
    QCOMPARE(textOf(rows).last(), last);
    QVERIFY(reader->fetch(rows, 0)); // at the end, nothing more
    QCOMPARE(int(rows.size()), count);
}

void RowReadersTest::theKeysAloneComeInTheSameOrder_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("key range") << u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID > 0"_s;
    QTest::newRow("sorted, with ties")
        << u"SELECT タイトル FROM 音楽コレクション ORDER BY タイトル"_s;
    QTest::newRow("by an index")
        << u"SELECT タイトル FROM 音楽コレクション WHERE ジャンル = 'g3'"_s;
    // Rows that tie in a sort of their own could come in another order.
    QTest::newRow("sorted by columns without an index")
        << u"SELECT タイトル FROM 音楽コレクション ORDER BY 備考, 購入日"_s;
    // The keys alone could be read through a smaller index, in its order.
    QTest::newRow("the whole table") << u"SELECT タイトル FROM 音楽コレクション"_s;
}

// A page read whole and the rest read by their keys alone are the rows, in
// the order, of the whole statement read to its end.
void RowReadersTest::theKeysAloneComeInTheSameOrder() {
    QFETCH(QString, sql);
    Rows whole;
    std::unique_ptr<RowReader> reader = open(Kind::Keyset, sql, whole);
    QVERIFY(reader);
    while (!reader->atEnd())
        QVERIFY(reader->fetch(whole, RowReader::PageSize));
    Rows split;
    reader = open(Kind::Keyset, sql, split);
    QVERIFY(reader);
    QVERIFY(reader->fetch(split, 10));
    QVERIFY(reader->fetch(split, 0));
    QCOMPARE(textOf(split), textOf(whole));
}

// Keys from `first` to `last`, without `gone`; `padded` marks where a row
// counted but deleted before it was read stands.
QStringList keyRange(int first, int last, int gone = 0, int padded = -1) {
    QStringList keys;
    for (int key = first; key <= last; ++key) {
        if (key == padded)
            keys << QString::number(Rows::GoneKey);
        if (key != gone)
            keys << QString::number(key);
    }
    return keys;
}

void RowReadersTest::theEndIsReadBeforeTheRowsBetween_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QStringList>("keys"); // every row, once the rows between are read
    const QString all = u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID > 0"_s;
    QTest::newRow("table") << Kind::TableKeys << QString() << Meanwhile::Nothing
                           << keyRange(1, 600);
    // Counted at the end's reading; not a member, as it would not be otherwise.
    QTest::newRow("table, others append")
        << Kind::TableKeys << QString() << Meanwhile::OthersAppend << keyRange(1, 600);
    // Counted, then gone before it was read: its place stays, as a deleted row.
    QTest::newRow("table, others delete between")
        << Kind::TableKeys << QString() << Meanwhile::OthersDelete << keyRange(1, 600, 300, 345);
    QTest::newRow("keyset") << Kind::Keyset << all << Meanwhile::Nothing << keyRange(1, 600);
    QTest::newRow("keyset, others delete between")
        << Kind::Keyset << all << Meanwhile::OthersDelete << keyRange(1, 600);
    // Counted as the whole table less the keys outside the bound.
    QTest::newRow("keyset, from a key on")
        << Kind::Keyset << u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID > 50"_s
        << Meanwhile::Nothing << keyRange(51, 600);
    QTest::newRow("keyset, up to a key")
        << Kind::Keyset << u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID <= 550"_s
        << Meanwhile::Nothing << keyRange(1, 550);
    // Counted by reading the rows that meet the condition.
    QStringList notG3;
    for (int key = 1; key <= 600; ++key)
        if (key % 7 != 3)
            notG3 << QString::number(key);
    QTest::newRow("keyset, a bound and more")
        << Kind::Keyset
        << u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID > 0 AND ジャンル <> 'g3'"_s
        << Meanwhile::Nothing << notG3;
    // No reversed order that is sure to be this one: read from the start.
    QTest::newRow("sorted") << Kind::Keyset
                            << u"SELECT アルバムID FROM 音楽コレクション ORDER BY タイトル"_s
                            << Meanwhile::Nothing << QStringList();
    QTest::newRow("by an index")
        << Kind::Keyset << u"SELECT アルバムID FROM 音楽コレクション WHERE ジャンル = 'g3'"_s
        << Meanwhile::Nothing << QStringList();
}

// The last page comes from the end, with the number of rows between, which
// are read later from the start into their places.
void RowReadersTest::theEndIsReadBeforeTheRowsBetween() {
    QFETCH(Kind, kind);
    QFETCH(QString, sql);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QStringList, keys);
    Rows rows;
    std::unique_ptr<RowReader> reader = open(kind, sql, rows);
    QVERIFY(reader);
    QVERIFY(reader->fetch(rows, RowReader::PageSize));
    QCOMPARE(reader->readsFromTheEnd(), !keys.isEmpty());
    if (keys.isEmpty())
        return;
    if (meanwhile == Meanwhile::OthersAppend)
        m_dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('zzz')"_s);
    QVERIFY(reader->fetchFromTheEnd(rows, RowReader::PageSize));
    const int count = int(keys.size());
    const int endPage = count - RowReader::PageSize; // the first row read from the end
    QCOMPARE(int(rows.size()), count);
    QCOMPARE(int(rows.readFromStart()), RowReader::PageSize);
    QCOMPARE(QString::number(rows.key(size_t(count - 1), 0)), keys.last());
    QCOMPARE(QString::number(rows.key(size_t(endPage), 0)), keys.at(endPage));
    QVERIFY(rows.isUnread(size_t(endPage - 1)));
    if (meanwhile == Meanwhile::OthersDelete)
        m_dir->exec(u"DELETE FROM 音楽コレクション WHERE アルバムID = 300"_s);
    QVERIFY(reader->fetch(rows, 0));
    QVERIFY(rows.full() || reader->atEnd());
    if (!rows.full())
        rows.markUnreadGone(); // as the data source does at the reader's end
    QVERIFY(!reader->holdsSnapshot());
    QVERIFY(logCanStartOver(m_dir->databasePath(), *m_connection));
    QCOMPARE(textOf(rows), keys);
    reader.reset();
    if (qEnvironmentVariableIsSet("XDEL"))
        m_dir->exec(u"DELETE FROM 音楽コレクション WHERE アルバムID = 5"_s);
}

// Another program writes while a keyset holds its snapshot: once the keyset
// is done, the program's own connection empties the log at once (at its end
// it did so only after waiting its whole busy timeout).
void RowReadersTest::aFinishedReaderLeavesTheLogToBeEmptied() {
    Rows rows;
    std::unique_ptr<RowReader> reader =
        open(Kind::Keyset, u"SELECT アルバムID FROM 音楽コレクション WHERE アルバムID > 0"_s, rows);
    QVERIFY(reader);
    QVERIFY(reader->fetch(rows, RowReader::PageSize));
    m_dir->exec(u"DELETE FROM 音楽コレクション WHERE アルバムID = 300"_s);
    QVERIFY(reader->fetch(rows, 0));
    reader.reset();
    sqlite3_busy_timeout(m_connection->handle(), 0);
    Db::Statement checkpoint;
    QVERIFY(checkpoint.prepare(*m_connection, u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    QCOMPARE(checkpoint.step(), SQLITE_ROW);
    QCOMPARE(checkpoint.columnInt64(0), 0); // not kept waiting
}

QTEST_MAIN(RowReadersTest)
#include "tst_rowreaders.moc"
