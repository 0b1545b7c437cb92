// What the user typed is never lost without a word: failed writes, refreshes
// and rollbacks keep the edits and the result, and say why in Japanese.
#include "notako/boundwidgets/boundcontrols.h"
#include "notako/core/connection.h"
#include "notako/core/datasource.h"
#include "notako/testkit/datasources.h"

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using Db::DataSource;
using Db::Status;

namespace {
const QString Albums = u"音楽コレクション"_s;

// The range runs from hiragana through katakana to the common kanji. One such character is enough,
// so a message that also quotes Latin names or SQL passes, while an empty one does not.
bool isJapanese(const QString &message) {
    for (QChar c : message)
        if (c.unicode() >= 0x3040 && c.unicode() <= 0x9fff)
            return true;
    return false;
}
} // namespace

class DataSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<TestAppDir>();
        m_dir->exec(
            u"INSERT INTO 音楽コレクション (タイトル, 備考) VALUES ('A', 'a'), ('B', 'b')"_s);
        // A short wait keeps the test with a locked database quick. The setting is static and
        // outlives the test, so cleanup() puts back 3000.
        Db::Connection::setBusyTimeout(100);
    }
    void cleanup() {
        m_dir.reset();
        Db::Connection::setBusyTimeout(3000);
    }

    void refreshUnderALockKeepsEditsAndResult();
    void failedRefreshKeepsTheResult();
    void aReaderNeverMakesASaveFail();
    void closingLeavesTheFileStandingAlone();
    void valueSetByAssistiveTechnologyIsStored();
    void typingWithNoCurrentRowIsReported();
    void integerColumnsTakeWholeNumbersOnly_data();
    void integerColumnsTakeWholeNumbersOnly();
    void parametersMustMatchThePlaceholders_data();
    void parametersMustMatchThePlaceholders();
    void rolledBackWritesAreForgotten();

private:
    std::unique_ptr<TestAppDir> m_dir;
};

void DataSafetyTest::refreshUnderALockKeepsEditsAndResult() {
    auto source = openSource(*m_dir, Albums);
    QVERIFY(source->moveNext());
    QVERIFY(source->setField(u"備考"_s, u"typed memo"_s));
    OtherProgram other(m_dir->databasePath());
    // The other program now holds the write lock, and the refresh has a typed memo to store. Once
    // the wait runs out it must report Busy instead of dropping the memo.
    QVERIFY(other.run(u"BEGIN EXCLUSIVE;"_s));
    const Status status = source->refresh();
    QCOMPARE(status.kind(), Status::Kind::Busy);
    QVERIFY2(isJapanese(status.message()), qPrintable(status.message()));
    // Nothing was dropped: the result, the row and the typing stay.
    QCOMPARE(source->rowCount(), 2);
    QCOMPARE(source->currentRow(), 1);
    QCOMPARE(fieldText(*source, u"備考"_s), u"typed memo"_s);
    QVERIFY(other.run(u"ROLLBACK;"_s));
    // No update() is called: with the lock gone, the refresh itself stores the pending memo before
    // the check below.
    QVERIFY(source->refresh());
    QCOMPARE(m_dir->scalar(u"SELECT 備考 FROM 音楽コレクション WHERE タイトル = 'B'"_s),
             u"typed memo"_s);
}

void DataSafetyTest::failedRefreshKeepsTheResult() {
    auto source = openSource(*m_dir, u"SELECT * FROM 音楽コレクション ORDER BY タイトル"_s);
    QVERIFY(source->moveLast());
    // The table has no such column, so the new statement fails after the record source has already
    // been changed. The rows of the earlier statement must stay, with B still current as row 1.
    source->setRecordSource(u"SELECT * FROM 音楽コレクション ORDER BY ありません"_s);
    QVERIFY(!source->refresh());
    QCOMPARE(source->rowCount(), 2);
    QCOMPARE(source->currentRow(), 1);
    QCOMPARE(fieldText(*source, u"タイトル"_s), u"B"_s);
    // The kept result is still updatable.
    QVERIFY(source->setField(u"タイトル"_s, u"B2"_s));
    QVERIFY(source->update());
    QCOMPARE(m_dir->scalar(u"SELECT count(*) FROM 音楽コレクション WHERE タイトル = 'B2'"_s),
             u"1"_s);
}

void DataSafetyTest::aReaderNeverMakesASaveFail() {
    auto source = openSource(*m_dir, Albums);
    OtherProgram reader(m_dir->databasePath());
    // The SELECT inside an open transaction keeps a read lock until COMMIT. With a rollback
    // journal that would hold up the writer's commit; in WAL mode, checked at the end, reader and
    // writer do not block each other.
    QVERIFY(reader.run(u"BEGIN; SELECT count(*) FROM 音楽コレクション;"_s));
    QVERIFY(source->setField(u"タイトル"_s, u"saved while read"_s));
    const Status saved = source->update();
    QVERIFY2(saved, qPrintable(saved.message()));
    QVERIFY(reader.run(u"COMMIT;"_s));
    QCOMPARE(m_dir->scalar(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s),
             u"saved while read"_s);
    QCOMPARE(m_dir->scalar(u"PRAGMA journal_mode"_s), u"wal"_s);
}

void DataSafetyTest::closingLeavesTheFileStandingAlone() {
    {
        auto source = openSource(*m_dir, Albums);
        QVERIFY(source->setField(u"タイトル"_s, u"x"_s));
        QVERIFY(source->update());
        // While the source is open, its writes go to a WAL file beside the database. The block
        // ends here so that the source closes before the next checks.
        QVERIFY(QFile::exists(m_dir->databasePath() + u"-wal"_s));
    }
    QVERIFY(!QFile::exists(m_dir->databasePath() + u"-wal"_s));
    QVERIFY(!QFile::exists(m_dir->databasePath() + u"-shm"_s));
    // WAL mode is recorded in the database file itself, so reading "delete" shows that closing
    // switched it back. The database is then a single file that holds the saved title.
    QCOMPARE(m_dir->scalar(u"PRAGMA journal_mode"_s), u"delete"_s);
    QCOMPARE(m_dir->scalar(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s),
             u"x"_s);
}

void DataSafetyTest::valueSetByAssistiveTechnologyIsStored() {
    auto source = openSource(*m_dir, Albums);
    QLineEdit box;
    Db::bindLineEdit(*source, &box, u"タイトル"_s);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(accessible);
    // The text arrives through the accessibility interface without any key event, so the binding
    // must notice the change in another way. The move to the next row then stores it.
    accessible->setText(QAccessible::Value, u"読み上げ入力"_s);
    QCOMPARE(box.text(), u"読み上げ入力"_s);
    QVERIFY(source->moveNext());
    QCOMPARE(m_dir->scalar(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 1"_s),
             u"読み上げ入力"_s);
}

void DataSafetyTest::typingWithNoCurrentRowIsReported() {
    auto source = openSource(*m_dir, u"SELECT * FROM 音楽コレクション WHERE アルバムID = 1"_s);
    QLineEdit box;
    Db::bindLineEdit(*source, &box, u"タイトル"_s);
    QVERIFY(source->remove()); // the only album goes: no current row
    QTest::keyClicks(&box, u"lost?"_s);
    const Status status = source->writePendingEdits();
    QCOMPARE(status.kind(), Status::Kind::NoCurrentRow);
    QVERIFY(isJapanese(status.message()));
    // A row added now takes what was typed.
    QVERIFY(source->addNew());
    QVERIFY(source->saveBoundControls());
    QCOMPARE(m_dir->scalar(u"SELECT タイトル FROM 音楽コレクション ORDER BY アルバムID DESC"_s),
             u"lost?"_s);
}

void DataSafetyTest::integerColumnsTakeWholeNumbersOnly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("digits") << u"12"_s << u"12"_s;
    QTest::newRow("full-width digits") << u"１２"_s << u"12"_s;
    QTest::newRow("blanks around") << u" 7 "_s << u"7"_s;
    QTest::newRow("negative") << u"-3"_s << u"-3"_s;
    QTest::newRow("letters") << u"abc"_s << QString();
    QTest::newRow("a fraction") << u"1.5"_s << QString();
    QTest::newRow("digits then text") << u"12abc"_s << QString();
}

void DataSafetyTest::integerColumnsTakeWholeNumbersOnly() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    m_dir->exec(u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (1, '026', 5)"_s);
    auto source = openSource(*m_dir, u"視聴合計"_s);
    const Status status = source->setField(u"合計"_s, typed);
    if (stored.isEmpty()) {
        // The value is refused by setField() already, so no edit is left pending that could fail
        // later. The stored 5 is unchanged and still an integer.
        QCOMPARE(status.kind(), Status::Kind::InvalidValue);
        QVERIFY(status.message().contains(u"整数"_s));
        QVERIFY(!source->hasPendingEdits());
        QCOMPARE(m_dir->scalar(u"SELECT 合計 || typeof(合計) FROM 視聴合計"_s), u"5integer"_s);
        return;
    }
    QVERIFY(status);
    QVERIFY(source->update());
    // Value and type are read together: full-width １２ must come back as "12integer", which shows
    // that it was stored as a number and not as text.
    QCOMPARE(m_dir->scalar(u"SELECT 合計 || typeof(合計) FROM 視聴合計"_s), stored + u"integer"_s);
}

void DataSafetyTest::parametersMustMatchThePlaceholders_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<bool>("runs");
    // This statement has exactly one placeholder. The table name used in the last row has none, so
    // a single parameter is already too many there.
    const QString one = u"SELECT * FROM 音楽コレクション WHERE タイトル = ?"_s;
    QTest::newRow("one for one") << one << QVariantList{u"A"_s} << true;
    QTest::newRow("none for one") << one << QVariantList{} << false;
    QTest::newRow("two for one") << one << QVariantList{u"A"_s, u"B"_s} << false;
    QTest::newRow("one for none") << Albums << QVariantList{u"A"_s} << false;
}

void DataSafetyTest::parametersMustMatchThePlaceholders() {
    QFETCH(QString, statement);
    QFETCH(QVariantList, parameters);
    QFETCH(bool, runs);
    DataSource source(u"Data1"_s);
    source.setDatabaseName(m_dir->databasePath());
    source.setRecordSource(statement);
    source.setParameters(parameters);
    const Status status = source.refresh();
    QCOMPARE(status.ok(), runs);
    // When the SELECT is refused, the message has to quote it, so that the user can tell which
    // statement was meant.
    if (!runs && statement != Albums)
        QVERIFY2(status.message().contains(statement), qPrintable(status.message()));
    // A new record source starts without the old one's parameters.
    source.setRecordSource(Albums);
    // A table name takes no parameters, so one left over from before would make this refresh fail
    // just like the "one for none" row.
    QVERIFY(source.refresh());
}

void DataSafetyTest::rolledBackWritesAreForgotten() {
    auto albums = openSource(*m_dir, Albums);
    QCOMPARE(fieldText(*albums, u"タイトル"_s), u"A"_s); // read, so kept in the row cache
    Status connected;
    // The rollback further down also undoes what the source writes, so both must be working on the
    // same connection to this database.
    auto connection = Db::Connection::open(m_dir->databasePath(), &connected);
    QVERIFY(connection);
    {
        Db::ScopedTransaction transaction(*connection);
        QVERIFY(transaction.beginStatus());
        QVERIFY(albums->setField(u"タイトル"_s, u"never committed"_s));
        QVERIFY(albums->update());
        QVERIFY(albums->appendBlankRow());
        // Inside the transaction the source already counts the appended row and stands on it; the
        // rollback takes both away.
        QCOMPARE(albums->rowCount(), 3);
        QCOMPARE(fieldText(*albums, u"タイトル"_s), QString()); // on the new, blank row
    }                                                           // rolled back
    QCOMPARE(albums->rowCount(), 2);
    QVERIFY(!albums->hasCurrentRow()); // the appended row it stood on is gone
    QVERIFY(albums->moveFirst());
    // The cached row must not keep "never committed": after the rollback the title has to be A
    // again, as it is in the file.
    QCOMPARE(fieldText(*albums, u"タイトル"_s), u"A"_s);
    QCOMPARE(m_dir->scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"2"_s);
}

QTEST_MAIN(DataSafetyTest)
#include "tst_datasafety.moc"
