// An add is one action for the user: a real NOTAKO killed at each write of
// an add leaves either the whole add or none of it, never a blank row (an
// album without its placeholder track, a track or listening with nothing in it).
#include "notako/testkit/testappdir.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class KilledAddsTest : public QObject {
    Q_OBJECT
private slots:
    void aKilledAddLeavesAllOrNothing_data() {
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("whole");   // the rows of a whole add, counted
        QTest::addColumn<QString>("junk");    // rows no whole add leaves, counted
        QTest::addColumn<QString>("nothing"); // the count before the add
        QTest::newRow("album entry 追加")
            << u"album"_s
            << u"SELECT count(*) FROM 音楽コレクション a JOIN 収録曲 t ON t.アルバムID = "
               u"a.アルバムID "
               u"WHERE t.曲順 = '---' AND t.収録曲 = '---' AND t.コメント = '---'"_s
            << u"SELECT (SELECT count(*) FROM 音楽コレクション a WHERE NOT EXISTS (SELECT 1 FROM "
               u"収録曲 t WHERE t.アルバムID = a.アルバムID)) + (SELECT count(*) FROM 収録曲 WHERE "
               u"アルバムID IS NULL AND 曲順 IS NULL AND 収録曲 IS NULL AND コメント IS NULL)"_s
            << u"0"_s;
        QTest::newRow("register 視聴日登録")
            << u"listening"_s
            << u"SELECT count(*) FROM 視聴日 WHERE 日付 IS NOT NULL AND アルバムID = 1"_s
            << u"SELECT count(*) FROM 視聴日 WHERE 日付 IS NULL OR アルバムID IS NULL OR 日付ID IS NULL"_s
            << u"1"_s;
    }
    void aKilledAddLeavesAllOrNothing() {
        QFETCH(QString, add);
        QFETCH(QString, whole);
        QFETCH(QString, junk);
        QFETCH(QString, nothing);
        int kills = 0;
        for (int killAt = 1; killAt <= 20; ++killAt) {
            TestAppDir app;
            QVERIFY(app.isValid());
            // One album with its track and one listening, so nothing is added on opening.
            app.exec(
                u"INSERT INTO 音楽コレクション (タイトル) VALUES ('A');"
                u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES "
                u"(1, '---', '---', '---');"
                u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('2020-01-01', 1, '020')"_s);
            const QString before = app.scalar(whole);
            QCOMPARE(before, add == u"album" ? u"1"_s : nothing);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(KILLEDADD_CHILD),
                        {app.path(), add, QString::number(killAt)});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForFinished(20000));
            QCOMPARE(app.scalar(junk), u"0"_s);
            if (child.exitStatus() == QProcess::NormalExit) {
                // The add ran to its end before the Nth write.
                QCOMPARE(child.exitCode(), 0);
                QCOMPARE(app.scalar(whole).toInt(), before.toInt() + 1);
                break;
            }
            ++kills;
            QCOMPARE(app.scalar(whole), before); // none of it
        }
        QVERIFY(kills >= 2); // an add writes more than once
    }
};

QTEST_MAIN(KilledAddsTest)
#include "tst_killedadds.moc"
