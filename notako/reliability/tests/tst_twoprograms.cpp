// Another program on the same file (the sqlite3 shell in a process of its
// own): NOTAKO's album forms wait for its lock within the busy timeout, and
// past it say so in Japanese and keep what the user typed, to be stored once
// the lock is gone.
#include "notako/albums/tests/albumfixture.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/boundwidgets/lookupcombo.h"
#include "notako/core/connection.h"
#include "notako/core/databasefile.h"
#include "notako/reliability/formdriving.h"
#include "notako/shell/backupcheck.h"
#include "notako/shell/startup.h"
#include "notako/testkit/datasources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {
const QString Write = u"CD_WRITE"_s;
const QString Tracks = u"CD_KYOKU"_s;
constexpr int BusyTimeoutMs = 1000;

// No box when the other program did not stand in the way; else at least one,
// each saying in Japanese that another program holds the file.
bool toldRightly(const QList<MessageBox::Shown> &shown, bool blocks) {
    for (const MessageBox::Shown &box : shown) {
        if (box.style != MessageBox::ExclamationOk || !box.text.contains(u"他のプログラム"_s)) {
            qWarning().noquote() << "shown:" << box.text;
            return false;
        }
    }
    return blocks != shown.isEmpty();
}
} // namespace

class TwoProgramsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Db::Connection::setBusyTimeout(BusyTimeoutMs);
        m_f = std::make_unique<AlbumFixture>();
        m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('前');"
                       "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES "
                       "(1, '1', '前', '前')"_s);
    }
    void cleanup() {
        m_f.reset();
        Db::Connection::setBusyTimeout(3000);
    }

    void albumFormWaitsThenKeepsTheTyping_data();
    void albumFormWaitsThenKeepsTheTyping();
    void trackGridWaitsThenKeepsTheTyping_data();
    void trackGridWaitsThenKeepsTheTyping();
    void albumFormOpenedUnderAnExclusiveLock();
    void startWhileAnotherProgramHoldsTheFile();
    void saveAfterAnotherProgramWrote_data();
    void saveAfterAnotherProgramWrote();

private:
    // Takes the lock in the other program; with releaseAfterMs > 0 the other
    // program lets go by itself after that long, while NOTAKO waits.
    void takeLock(OtherProgram &other, const QString &lock, int releaseAfterMs) {
        QVERIFY(other.run(lock));
        if (releaseAfterMs > 0)
            other.send(u".system sleep %1\nROLLBACK;"_s.arg(releaseAfterMs / 1000.0));
    }
    std::unique_ptr<AlbumFixture> m_f;
};

struct LockCase {
    QByteArray name;
    QString sql;
    int releaseAfterMs; // 0: held past the busy timeout
    bool blocks;
};

// A reader, a writer and an exclusive lock, held, or let go within the timeout.
static QList<LockCase> lockCases() {
    const struct {
        const char *name;
        const char16_t *sql;
        bool blocks;
    } locks[] = {
        {"reading", u"BEGIN; SELECT count(*) FROM 音楽コレクション;", false},
        {"writing", u"BEGIN IMMEDIATE; INSERT INTO 視聴合計 (合計) VALUES (1);", true},
        {"exclusive", u"BEGIN EXCLUSIVE;", true},
    };
    QList<LockCase> cases;
    for (const auto &lock : locks) {
        const QString sql = QString::fromUtf16(lock.sql);
        cases.append({QByteArray(lock.name) + ", held", sql, 0, lock.blocks});
        if (lock.blocks)
            cases.append({QByteArray(lock.name) + ", let go within the timeout", sql,
                          BusyTimeoutMs / 4, false});
    }
    return cases;
}

void TwoProgramsTest::albumFormWaitsThenKeepsTheTyping_data() {
    QTest::addColumn<QString>("lock");
    QTest::addColumn<int>("releaseAfterMs");
    QTest::addColumn<bool>("blocks");
    for (const LockCase &lock : lockCases())
        QTest::newRow(lock.name.constData()) << lock.sql << lock.releaseAfterMs << lock.blocks;
}

void TwoProgramsTest::albumFormWaitsThenKeepsTheTyping() {
    QFETCH(QString, lock);
    QFETCH(int, releaseAfterMs);
    QFETCH(bool, blocks);
    m_f->show(Write);
    auto *title = m_f->child<QLineEdit>(Write, u"Text1"_s);
    auto *genre = m_f->child<QComboBox>(Write, u"DBCombo3"_s);
    auto *remarks = m_f->child<QPlainTextEdit>(Write, u"Text6"_s);
    FormDriving::replaceText(title, u"題名"_s);
    FormDriving::replaceText(genre, u"ジャズ"_s);
    OtherProgram other(m_f->dir->databasePath());
    takeLock(other, lock, releaseAfterMs);
    QElapsedTimer waited;
    waited.start();
    FormDriving::replaceText(remarks, u"備考"_s); // its focus stores what came before
    m_f->click(Write, u"SSCommand8"_s);
    if (releaseAfterMs > 0)
        QVERIFY2(waited.elapsed() >= releaseAfterMs / 2, "the lock was gone before the save");
    QVERIFY(toldRightly(m_f->answers->shown(), blocks));
    if (blocks)
        QCOMPARE(m_f->dir->scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"前"_s);
    // Nothing typed was lost, and it is stored once the other program lets go.
    QCOMPARE(title->text(), u"題名"_s);
    QCOMPARE(genre->currentText(), u"ジャズ"_s);
    QCOMPARE(remarks->toPlainText(), u"備考"_s);
    if (releaseAfterMs == 0)
        QVERIFY(other.run(u"ROLLBACK;"_s));
    m_f->answers->clear();
    m_f->click(Write, u"SSCommand8"_s);
    QCOMPARE(m_f->answers->shown().size(), 0);
    QCOMPARE(m_f->dir->scalar(u"SELECT タイトル || ',' || ジャンル || ',' || 備考 FROM "
                              u"音楽コレクション"_s),
             u"題名,ジャズ,備考"_s);
}

void TwoProgramsTest::trackGridWaitsThenKeepsTheTyping_data() {
    QTest::addColumn<bool>("newRow"); // a row typed into the new-row line, else a cell typed over
    QTest::addColumn<QString>("lock");
    QTest::addColumn<int>("releaseAfterMs");
    QTest::addColumn<bool>("blocks");
    const auto locks = lockCases();
    for (bool newRow : {false, true}) {
        for (const LockCase &lock : locks)
            QTest::addRow("%s, %s", newRow ? "new row" : "cell", lock.name.constData())
                << newRow << lock.sql << lock.releaseAfterMs << lock.blocks;
    }
}

void TwoProgramsTest::trackGridWaitsThenKeepsTheTyping() {
    QFETCH(bool, newRow);
    QFETCH(QString, lock);
    QFETCH(int, releaseAfterMs);
    QFETCH(bool, blocks);
    m_f->show(Write);
    m_f->click(Write, u"Command1"_s);
    QTRY_VERIFY(QApplication::activeWindow() == FormManager::instance().form(Tracks));
    auto *grid = m_f->child<Db::BoundGrid>(Tracks, u"DBGrid1"_s);
    OtherProgram other(m_f->dir->databasePath());
    takeLock(other, lock, releaseAfterMs);
    const QStringList typed =
        newRow ? QStringList{u"2"_s, u"新曲"_s, u"注"_s} : QStringList{u"1"_s, u"曲名"_s, u"前"_s};
    const int row = newRow ? 1 : 0;
    if (newRow) {
        FormDriving::typeNewRow(grid, typed);
    } else {
        FormDriving::typeCell(grid, 0, 1, typed.at(1));
        QTest::keyClick(grid, Qt::Key_Down);
    }
    QVERIFY(toldRightly(m_f->answers->shown(), blocks));
    if (blocks)
        QCOMPARE(grid->currentIndex().row(), row); // the row that could not be stored stays
    // What the grid shows is what was typed, stored or not.
    for (int column = 0; column < 3; ++column)
        QCOMPARE(grid->model()->index(row, column).data().toString(), typed.at(column));
    if (releaseAfterMs == 0)
        QVERIFY(other.run(u"ROLLBACK;"_s));
    m_f->answers->clear();
    // The user goes on once the other program is done: the row is stored.
    m_f->click(Tracks, u"Command4"_s);
    QCOMPARE(m_f->answers->shown().size(), 0);
    QCOMPARE(m_f->dir->column(u"SELECT 曲順 || ',' || 収録曲 || ',' || コメント FROM 収録曲 "
                              u"ORDER BY ID"_s),
             newRow ? u"1,前,前|2,新曲,注"_s : u"1,曲名,前"_s);
}

// Before NOTAKO has the file open it is in rollback mode, where an exclusive
// lock keeps even readers out: the album form cannot read its albums. It
// waits once, not once for each of its eight data sources, and says why.
void TwoProgramsTest::albumFormOpenedUnderAnExclusiveLock() {
    OtherProgram other(m_f->dir->databasePath());
    QVERIFY(other.run(u"BEGIN EXCLUSIVE;"_s));
    QElapsedTimer waited;
    waited.start();
    m_f->show(Write);
    QVERIFY2(waited.elapsed() < 4 * BusyTimeoutMs, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(m_f->answers->shown().size(), 1);
    QVERIFY(toldRightly(m_f->answers->shown(), true));
    QVERIFY(m_f->answers->shown().first().text.startsWith(u"データを読み込めませんでした。"_s));
    // Typing into the empty form is not stored; closing says so before it goes.
    FormDriving::replaceText(m_f->child<QLineEdit>(Write, u"Text1"_s), u"題名"_s);
    QVERIFY(other.run(u"ROLLBACK;"_s));
    m_f->answers->clear();
    m_f->answers->queue(MessageBox::Answer::Yes);
    m_f->click(Write, u"SSCommand7"_s);
    QVERIFY(!FormManager::instance().isLoaded(Write));
    // Opened again once the other program is done, it works as ever.
    m_f->show(Write);
    FormDriving::replaceText(m_f->child<QLineEdit>(Write, u"Text1"_s), u"題名"_s);
    m_f->answers->clear();
    m_f->click(Write, u"SSCommand8"_s);
    QVERIFY(m_f->answers->shown().isEmpty());
    QCOMPARE(m_f->dir->scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"題名"_s);
}

// The start-up waits for the lock as long as its backup may, then ends with its
// message; the earlier backup stays, and the next start works.
void TwoProgramsTest::startWhileAnotherProgramHoldsTheFile() {
    const QString backup = m_f->dir->filePath(u"Back Up/ONBAKO.mdb"_s);
    QVERIFY(Startup::runIn(m_f->dir->path()));
    BackupCheck::finish();
    FormManager::instance().setQuitWhenLastUnloaded(false);
    FormManager::instance().unload(u"CD_MAIN"_s);
    const QByteArray earlier = [&backup] {
        QFile file(backup);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!earlier.isEmpty());
    {
        OtherProgram other(m_f->dir->databasePath());
        QVERIFY(other.run(u"BEGIN EXCLUSIVE;"_s));
        QVERIFY(!Startup::runIn(m_f->dir->path()));
        QCOMPARE(m_f->answers->shown().size(), 1);
        // The fixed text, then the cause.
        QVERIFY(m_f->answers->shown().first().text.startsWith(Startup::failureMessage() +
                                                              u"\r\n他のプログラム"_s));
        QVERIFY(FormManager::instance().loadedNames().isEmpty());
        QFile file(backup);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == earlier);
    }
    m_f->answers->clear();
    QVERIFY(Startup::runIn(m_f->dir->path()));
    BackupCheck::finish();
    QVERIFY(m_f->answers->shown().isEmpty());
    QVERIFY(DatabaseFile::checkSound(backup).ok());
}

void TwoProgramsTest::saveAfterAnotherProgramWrote_data() {
    QTest::addColumn<int>("albums"); // more than a screenful are read as they are needed
    QTest::newRow("a few albums") << 3;
    QTest::newRow("many albums") << 3000;
}

// Another program (a second NOTAKO, the sqlite3 shell) wrote and is done:
// nothing of its stands in the way of the next save.
void TwoProgramsTest::saveAfterAnotherProgramWrote() {
    QFETCH(int, albums);
    m_f->dir->exec(u"WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   u"INSERT INTO 音楽コレクション (タイトル, アーティスト名) SELECT 'a' || i, "
                   u"'a' || i FROM n"_s.arg(albums));
    m_f->show(Write);
    m_f->click(Write, u"SSCommand3"_s);                                 // the album form reads on
    m_f->child<Db::LookupCombo>(Write, u"DBCombo2"_s)->lookupRefresh(); // and a lookup list
    OtherProgram other(m_f->dir->databasePath());
    QVERIFY(other.run(u"INSERT INTO 視聴合計 (合計) VALUES (1);"_s));
    FormDriving::replaceText(m_f->child<QLineEdit>(Write, u"Text1"_s), u"題名"_s);
    m_f->click(Write, u"SSCommand8"_s);
    QVERIFY(toldRightly(m_f->answers->shown(), false));
    QCOMPARE(m_f->dir->scalar(u"SELECT タイトル FROM 音楽コレクション WHERE アルバムID = 2"_s),
             u"題名"_s);
}

QTEST_MAIN(TwoProgramsTest)
#include "tst_twoprograms.moc"
