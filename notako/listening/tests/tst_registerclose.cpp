// What the listening-date register's close leaves behind: the totals of every
// album whose listenings it changed, stored before its window goes, and a
// failed upkeep said to the user and put right later.
#include "listeningfixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/connection.h"
#include "notako/core/totalsupkeep.h"
#include "notako/listening/cd_cicyo.h"
#include "notako/shell/processvalues.h"
#include "notako/testkit/datasources.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {
const QString Register = u"CD_CICYO"_s;

// Reads the database, through a connection of its own, when the form's window goes.
class AtHide : public QObject {
public:
    AtHide(QWidget *window, std::function<void()> read)
        : m_read(std::move(read)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Hide && m_read) {
            m_read();
            m_read = nullptr;
        }
        return false;
    }

private:
    std::function<void()> m_read;
};
} // namespace

class RegisterCloseTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<ListeningFixture>(); }
    void cleanup() { m_f.reset(); }

    // The register re-pointed to another album while open (the browser's
    // 視聴日登録 on a second album): the first album's change is counted too.
    void everyChangedAlbumGetsItsUpkeep_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("registered") << u"register"_s;
        QTest::newRow("deleted") << u"delete"_s;
        QTest::newRow("date typed") << u"date"_s;
    }
    void everyChangedAlbumGetsItsUpkeep() {
        QFETCH(QString, change);
        const qint64 first = m_f->addAlbum(u"First"_s);
        const qint64 second = m_f->addAlbum(u"Second"_s);
        const qint64 untouched = m_f->addAlbum(u"Untouched"_s);
        for (qint64 album : {first, second, untouched}) {
            m_f->addListening(album, u"2020-01-01"_s, u"020"_s);
            m_f->addListening(album, u"2020-02-01"_s, u"020"_s);
            m_f->addTotal(album, u"020"_s, 2);
            m_f->addTotal(album, u"総合"_s, 2);
        }
        m_f->addTotal(untouched, u"999"_s, 7); // stale, and no business of this register
        m_f->openRegister(first);
        QString expected;
        if (change == u"register") {
            click(u"Command1"_s);
            const QString now = m_f->keyOf(m_f->today().year());
            expected = u"020:2|"_s + now + u":1|総合:3"_s;
        } else if (change == u"delete") {
            m_f->answers->queue(MessageBox::Answer::Yes);
            click(u"Command3"_s);
            expected = u"020:1|総合:1"_s;
        } else {
            ListeningFixture::typeIntoCurrentCell(grid(), u"1999/12/31"_s);
            expected = u"020:1|999:1|総合:2"_s;
        }
        m_f->show(u"CD_MAIN"_s);
        ProcessValues::SelectedAlbumId = second;
        m_f->show(Register);
        QCOMPARE(form()->registerAlbumId(), second);
        click(u"Command1"_s);
        click(u"Command2"_s);
        QVERIFY(!FormManager::instance().isLoaded(Register));
        QCOMPARE(m_f->totals(first), expected);
        QCOMPARE(m_f->totals(second),
                 u"020:2|"_s + m_f->keyOf(m_f->today().year()) + u":1|総合:3"_s);
        QCOMPARE(m_f->totals(untouched), u"020:2|999:7|総合:2"_s);
    }

    // A kill the moment the window goes must find the close stored: the typed
    // date and the totals counted from it.
    void theWindowGoesOnlyAfterTheCloseIsStored() {
        const qint64 album = m_f->addAlbum(u"A"_s);
        m_f->addListening(album, u"2020-01-01"_s, u"020"_s);
        m_f->openRegister(album);
        ListeningFixture::typeIntoCurrentCell(grid(), u"1999/12/31"_s);
        QString listeningsAtHide, totalsAtHide;
        AtHide reader(form(), [&] {
            listeningsAtHide = m_f->listenings(album);
            totalsAtHide = m_f->totals(album);
        });
        click(u"Command2"_s);
        QVERIFY(!FormManager::instance().isLoaded(Register));
        QCOMPARE(listeningsAtHide, u"1999-12-31/999"_s);
        QCOMPARE(totalsAtHide, u"999:1|総合:1"_s);
    }

    // The upkeep at close fails (here a trigger refuses the overall row): the
    // user is told why, the register closes, and the totals come right at the
    // next chance, whichever album that chance is for.
    void failedUpkeepIsSaidAndPutRightLater_data() {
        QTest::addColumn<QString>("later");
        QTest::newRow("the next start") << u"start"_s;
        QTest::newRow("the ranking opens") << u"ranking"_s;
        QTest::newRow("another album's register closes") << u"register"_s;
    }
    void failedUpkeepIsSaidAndPutRightLater() {
        QFETCH(QString, later);
        const qint64 album = m_f->addAlbum(u"A"_s);
        const qint64 other = m_f->addAlbum(u"B"_s);
        m_f->addListening(album, u"2020-01-01"_s, u"020"_s);
        m_f->addTotal(album, u"020"_s, 1);
        m_f->dir->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON 視聴合計 WHEN NEW.日付ID = '総合' "
                       u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        m_f->openRegister(album);
        click(u"Command1"_s);
        click(u"Command2"_s);
        QVERIFY(!FormManager::instance().isLoaded(Register));
        QCOMPARE(m_f->answers->shown().size(), 1);
        const MessageBox::Shown box = m_f->answers->shown().first();
        QCOMPARE(box.style, 48);
        QVERIFY2(box.text.startsWith(u"視聴合計を更新出来ませんでした。\r\n"_s),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(u"refused"_s), qPrintable(box.text));
        QCOMPARE(m_f->totals(album), u"020:1"_s);
        // The listening itself was stored before.
        const QString now = m_f->keyOf(m_f->today().year());
        QCOMPARE(m_f->listenings(album), u"2020-01-01/020|"_s + todayRow());
        const QString remembered = Listening::rememberedPath(ProcessValues::DatabasePath);
        QVERIFY(QFile::exists(remembered));

        m_f->dir->exec(u"DROP TRIGGER refuse"_s);
        m_f->answers->clear();
        if (later == u"start") {
            QVERIFY(Listening::RecountRemembered(ProcessValues::DatabasePath).status.ok());
        } else if (later == u"ranking") {
            m_f->show(u"CD_RUNKI"_s);
        } else {
            m_f->openRegister(other);
            click(u"Command2"_s);
        }
        QVERIFY(m_f->answers->shown().isEmpty());
        QCOMPARE(m_f->totals(album), u"020:1|"_s + now + u":1|総合:2"_s);
        QVERIFY(!QFile::exists(remembered));
    }

    // Another program holds the file while the register closes: every album
    // it changed is remembered, and each is put right once the lock is gone.
    void aLockedFileRemembersEveryChangedAlbum() {
        const qint64 first = m_f->addAlbum(u"First"_s);
        const qint64 second = m_f->addAlbum(u"Second"_s);
        m_f->openRegister(first);
        click(u"Command1"_s);
        m_f->show(u"CD_MAIN"_s);
        ProcessValues::SelectedAlbumId = second;
        m_f->show(Register);
        click(u"Command1"_s);
        Db::Connection::setBusyTimeout(100);
        OtherProgram other(m_f->dir->databasePath());
        QVERIFY(other.run(u"BEGIN EXCLUSIVE;"_s));
        click(u"Command2"_s);
        QVERIFY(!FormManager::instance().isLoaded(Register));
        QCOMPARE(m_f->answers->shown().size(), 1);
        QVERIFY(m_f->answers->shown().first().text.contains(u"他のプログラム"_s));
        QFile remembered(Listening::rememberedPath(ProcessValues::DatabasePath));
        QVERIFY(remembered.open(QIODevice::ReadOnly));
        QCOMPARE(remembered.readAll(),
                 QByteArray::number(first) + '\n' + QByteArray::number(second) + '\n');
        remembered.close();
        QVERIFY(other.run(u"ROLLBACK;"_s));
        Db::Connection::setBusyTimeout(3000);
        QVERIFY(Listening::RecountRemembered(ProcessValues::DatabasePath).status.ok());
        const QString now = m_f->keyOf(m_f->today().year());
        for (qint64 album : {first, second})
            QCOMPARE(m_f->totals(album), now + u":1|総合:1"_s);
        QVERIFY(!remembered.exists());
    }

private:
    CD_CICYO *form() const { return FormManager::instance().formAs<CD_CICYO>(Register); }
    Db::BoundGrid *grid() const { return m_f->child<Db::BoundGrid>(Register, u"DBGrid1"_s); }
    void click(const QString &button) const { m_f->click(Register, button); }
    QString todayRow() const {
        return m_f->today().toString(Qt::ISODate) + u'/' + m_f->keyOf(m_f->today().year());
    }
    std::unique_ptr<ListeningFixture> m_f;
};

QTEST_MAIN(RegisterCloseTest)
#include "tst_registerclose.moc"
