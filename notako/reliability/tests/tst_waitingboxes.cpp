// A box waits for its answer while the form that showed it is asked to go:
// its 終了 pressed from inside the box (as a screen reader does), or the
// system's request to end arriving as a real signal. The form outlives its
// box, the box's question is not taken as Yes, and the form goes afterwards.
// Run under the address sanitizer too.
#include "notako/browse/tests/browsefixture.h"
#include "notako/core/connection.h"
#include "notako/listening/registerforms.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/termination.h"
#include "notako/testkit/datasources.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Step = std::function<void(QMessageBox *)>;

// Runs one step inside the event loop of each box that comes up, in order.
class InsideEachBox : public QObject {
public:
    explicit InsideEachBox(QList<Step> steps)
        : m_steps(std::move(steps)) {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_last || m_steps.isEmpty())
                return;
            m_last = box;
            ++m_seen;
            m_steps.takeFirst()(box);
        });
        m_poll.start(10);
    }
    int seen() const { return m_seen; }

private:
    QList<Step> m_steps;
    QTimer m_poll;
    QPointer<QMessageBox> m_last;
    int m_seen = 0;
};

void pressAsAScreenReader(QWidget *control) {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(300); // a press may click a moment later
}

void clickButton(QMessageBox *box, const QString &name) {
    auto *button = box->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
}

} // namespace

class WaitingBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Termination::closeFormsOnRequest(); }
    void init() {
        m_f = std::make_unique<BrowseFixture>();
        Listening::registerForms();
        m_f->answers.reset(); // real boxes, with their own event loops
        m_f->dir->exec(u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
                       u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (1, '1', 'one');"
                       u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES "
                       u"('2020-01-01', 1, '020')"_s);
        ProcessValues::SelectedAlbumId = 1;
    }
    void cleanup() { m_f.reset(); }

    void theFormOutlivesItsBox_data() {
        QTest::addColumn<QStringList>("opened"); // the forms shown, the last one asks
        QTest::addColumn<QString>("asks");       // the button that shows the box
        QTest::addColumn<QString>("exit");       // the form's 終了
        QTest::addColumn<QString>("kept");       // counts the row the box is about
        QTest::addColumn<bool>("signal");        // the request to end instead of 終了
        const struct {
            const char *name;
            QStringList opened;
            QString asks, exit, kept;
        } forms[] = {
            {"album delete",
             {u"CD_WRITE"_s},
             u"SSCommand6"_s,
             u"SSCommand7"_s,
             u"SELECT count(*) FROM 音楽コレクション"_s},
            {"track delete",
             {u"CD_WRITE"_s, u"CD_KYOKU"_s},
             u"Command2"_s,
             u"Command1"_s,
             u"SELECT count(*) FROM 収録曲"_s},
            {"register delete",
             {u"CD_CICYO"_s},
             u"Command3"_s,
             u"Command2"_s,
             u"SELECT count(*) FROM 視聴日"_s},
            {"detail's closing message",
             {u"CD_PRINT"_s},
             u"Command3"_s,
             u"Command3"_s,
             u"SELECT count(*) FROM 音楽コレクション"_s},
        };
        for (const auto &form : forms) {
            for (bool signal : {false, true})
                QTest::addRow("%s, %s", form.name, signal ? "SIGTERM" : "終了")
                    << form.opened << form.asks << form.exit << form.kept << signal;
        }
    }
    void theFormOutlivesItsBox() {
        QFETCH(QStringList, opened);
        QFETCH(QString, asks);
        QFETCH(QString, exit);
        QFETCH(QString, kept);
        QFETCH(bool, signal);
        for (const QString &name : opened)
            QVERIFY(m_f->show(name));
        const QString form = opened.last();
        if (form == u"CD_PRINT"_s) // its box comes at its close: a changed album number
            m_f->type(m_f->child<QLineEdit>(form, u"Text1(0)"_s), u"99"_s);
        else if (form == u"CD_KYOKU"_s) // the album form opens it
            QVERIFY(FormManager::instance().isLoaded(u"CD_KYOKU"_s));
        QPointer<Form> asking = FormManager::instance().form(form);
        QWidget *exitButton = m_f->child<QWidget>(form, exit);
        QVERIFY(exitButton);

        bool loadedInside = false;
        InsideEachBox inside({[&](QMessageBox *box) {
            if (signal) {
                ::raise(SIGTERM);
                return; // the box closes as not clicked
            }
            pressAsAScreenReader(exitButton);
            loadedInside = !asking.isNull();
            clickButton(box, box->findChild<QAbstractButton *>(u"No"_s) ? u"No"_s : u"OK"_s);
        }});
        m_f->click(form, asks);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(inside.seen(), 1);
        if (!signal)
            QVERIFY(loadedInside);
        QTRY_VERIFY(!FormManager::instance().isLoaded(form));
        QTRY_VERIFY(asking.isNull());
        if (signal)
            QTRY_VERIFY(FormManager::instance().loadedNames().isEmpty());
        QCOMPARE(m_f->dir->scalar(kept), u"1"_s);
    }

    // What cannot be stored (another program holds the file) is asked about;
    // the request to end arriving then is no Yes: the form stays with the
    // typing, and the close is asked about again, as 終了 would.
    void endingIsNoYesToClosingWithoutSaving() {
        QVERIFY(m_f->show(u"CD_WRITE"_s));
        auto *title = m_f->child<QLineEdit>(u"CD_WRITE"_s, u"Text1"_s);
        m_f->type(title, u"typed"_s);
        Db::Connection::setBusyTimeout(100);
        OtherProgram other(m_f->dir->databasePath());
        QVERIFY(other.run(u"BEGIN EXCLUSIVE;"_s));
        QStringList asked;
        InsideEachBox inside({[&](QMessageBox *box) {
                                  asked << box->text();
                                  ::raise(SIGTERM);
                              },
                              [&](QMessageBox *box) {
                                  asked << box->text();
                                  clickButton(box, u"No"_s);
                              }});
        m_f->click(u"CD_WRITE"_s, u"SSCommand7"_s);
        QTRY_COMPARE(inside.seen(), 2);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(asked.size(), 2);
        for (const QString &text : std::as_const(asked))
            QVERIFY2(text.endsWith(u"保存せずに閉じますか？"_s), qPrintable(text));
        QVERIFY(FormManager::instance().isLoaded(u"CD_WRITE"_s));
        QCOMPARE(title->text(), u"typed"_s);
        QVERIFY(other.run(u"ROLLBACK;"_s));
        Db::Connection::setBusyTimeout(3000);
        m_f->click(u"CD_WRITE"_s, u"SSCommand7"_s);
        QTRY_VERIFY(!FormManager::instance().isLoaded(u"CD_WRITE"_s));
        QCOMPARE(m_f->dir->scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"typed"_s);
    }

private:
    std::unique_ptr<BrowseFixture> m_f;
};

QTEST_MAIN(WaitingBoxesTest)
#include "tst_waitingboxes.moc"
