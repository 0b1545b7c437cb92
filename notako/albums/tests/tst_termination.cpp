// NOTAKO asked by the system to end (shutdown, logout, a closed terminal)
// stores what was typed first, as its own 終了 would, and takes the request
// for no answer to a question it is asking: a real process, a real signal.
#include "notako/testkit/testappdir.h"

#include <QProcess>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Starts the child in the program directory; what it said up to `cue`, or
// an empty text when it never said it.
QByteArray startUntil(QProcess &child, const TestAppDir &app, const QString &mode,
                      const QByteArray &cue) {
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(TERMINATION_CHILD), {app.path(), mode});
    if (!child.waitForStarted())
        return {};
    QByteArray said;
    while (!said.contains(cue) && child.waitForReadyRead(10000))
        said += child.readAllStandardOutput();
    if (!said.contains(cue)) {
        qWarning("the child said: %s", said.constData());
        return {};
    }
    return said;
}

void endWith(QProcess &child, int signal) {
    ::kill(pid_t(child.processId()), signal);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void addSignals() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

} // namespace

class TerminationTest : public QObject {
    Q_OBJECT
private slots:
    void typingIsStoredBeforeTheEnd_data() { addSignals(); }
    void typingIsStoredBeforeTheEnd() {
        QFETCH(int, signal);
        TestAppDir app;
        QVERIFY(app.isValid());
        QProcess child;
        QVERIFY(!startUntil(child, app, QString(), "ready").isEmpty());
        QCOMPARE(app.scalar(u"SELECT count(*) FROM 音楽コレクション WHERE タイトル IS NULL"_s),
                 u"1"_s); // added, not yet saved
        endWith(child, signal);
        QCOMPARE(app.scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"typed before the end"_s);
    }

    // The delete confirmation is waiting when the request comes: the album
    // stays, and what was typed is stored as the forms close.
    void aWaitingConfirmationCountsAsNo_data() { addSignals(); }
    void aWaitingConfirmationCountsAsNo() {
        QFETCH(int, signal);
        TestAppDir app;
        QVERIFY(app.isValid());
        QProcess child;
        QVERIFY(!startUntil(child, app, u"delete"_s, "asking").isEmpty());
        endWith(child, signal);
        QCOMPARE(app.scalar(u"SELECT count(*) FROM 音楽コレクション"_s), u"1"_s);
        QCOMPARE(app.scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"typed before the end"_s);
    }

    // The handler interrupts whatever runs; it must leave errno as it was,
    // and must not block however many requests come before they are read.
    void theSignalHandlerKeepsErrno() {
        TestAppDir app;
        QVERIFY(app.isValid());
        QProcess child;
        QByteArray said = startUntil(child, app, u"errno"_s, "errno");
        QVERIFY(!said.isEmpty());
        QVERIFY(child.waitForFinished(10000));
        said += child.readAllStandardOutput();
        QVERIFY2(!said.contains("changed"), said.constData());
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(app.scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"typed before the end"_s);
    }
};

QTEST_MAIN(TerminationTest)
#include "tst_termination.moc"
