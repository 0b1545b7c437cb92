// NOTAKO asked by the system to end (shutdown, logout, a closed terminal)
// stores what was typed first, as its own 終了 would: a real process, a real signal.
#include "notako/testkit/testappdir.h"

#include <QProcess>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TerminationTest : public QObject {
    Q_OBJECT
private slots:
    void typingIsStoredBeforeTheEnd_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void typingIsStoredBeforeTheEnd() {
        QFETCH(int, signal);
        TestAppDir app;
        QVERIFY(app.isValid());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(TERMINATION_CHILD), {app.path()});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (!said.contains("ready") && child.waitForReadyRead(10000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains("ready"), said.constData());
        QCOMPARE(app.scalar(u"SELECT count(*) FROM 音楽コレクション WHERE タイトル IS NULL"_s),
                 u"1"_s); // added, not yet saved
        ::kill(pid_t(child.processId()), signal);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(app.scalar(u"SELECT タイトル FROM 音楽コレクション"_s), u"typed before the end"_s);
    }
};

QTEST_MAIN(TerminationTest)
#include "tst_termination.moc"
