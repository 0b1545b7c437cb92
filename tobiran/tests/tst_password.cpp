// The stored password: hashing, matching, the mend of old values, and the settings file.
#include "fixture.h"
#include "launcherpassword.h"
#include "launchersettings.h"
#include "passwordhash.h"

#include <sodium.h>

using namespace Qt::StringLiterals;
using namespace tobiran;

class TestPassword : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }
    void init() { m_sandbox.reset(); }

    void missingValuesReadAsNotSet();
    void registeredValueIsSaltedArgon2id();
    void matching_data();
    void matching();
    void malformedHashNeverMatches_data();
    void malformedHashNeverMatches();
    void clearTextIsReplacedByHashOnMatch();
    void rehashAfterMatch_data();
    void rehashAfterMatch();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void settingsFileIsOwnerOnly_data();
    void settingsFileIsOwnerOnly();
    void failedWriteIsReported();

private:
    SettingsSandbox m_sandbox;
};

void TestPassword::missingValuesReadAsNotSet() {
    QCOMPARE(SettingsSandbox::storedPassword(), u"ERROR"_s);
    QCOMPARE(SettingsSandbox::storedProgram(), u"ERROR"_s);
    QCOMPARE(checkPassword(u""_s), PasswordCheck::NotSet);
    QCOMPARE(checkPassword(u"ERROR"_s), PasswordCheck::NotSet);
}

void TestPassword::registeredValueIsSaltedArgon2id() {
    QVERIFY(registerPassword(u"合言葉"_s));
    const QString first = SettingsSandbox::storedPassword();
    QVERIFY(registerPassword(u"合言葉"_s));
    const QString second = SettingsSandbox::storedPassword();

    // "$argon2id$v=19$m=..,t=..,p=..$<salt>$<digest>"
    for (const QString &stored : {first, second}) {
        QVERIFY2(stored.startsWith(u"$argon2id$v=19$"_s), qPrintable(stored));
        QCOMPARE(stored.split(u'$').size(), 6);
    }
    QVERIFY(first.split(u'$').at(4) != second.split(u'$').at(4));
    QVERIFY(!SettingsSandbox::fileContents().contains(u"合言葉"_s.toUtf8()));
    QCOMPARE(checkPassword(u"合言葉"_s), PasswordCheck::Match);
}

void TestPassword::matching_data() {
    QTest::addColumn<bool>("clearText");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");

    struct Row {
        const char *name;
        QString stored, typed;
        bool matches;
    };
    const Row rows[] = {
        {"exact", u"Secret1"_s, u"Secret1"_s, true},
        {"letter case", u"Secret1"_s, u"secret1"_s, false},
        {"empty typed", u"Secret1"_s, u""_s, false},
        {"trailing blank", u"Secret1"_s, u"Secret1 "_s, false},
        {"prefix only", u"Secret1"_s, u"Secret"_s, false},
        {"full-width letters", u"ABC"_s, u"ＡＢＣ"_s, false},
        {"japanese", u"ひらけごま"_s, u"ひらけごま"_s, true},
        {"empty password", u""_s, u""_s, true},
        {"empty password, blank typed", u""_s, u" "_s, false},
    };
    for (const Row &row : rows) {
        QTest::addRow("hash, %s", row.name) << false << row.stored << row.typed << row.matches;
        QTest::addRow("clear text, %s", row.name) << true << row.stored << row.typed << row.matches;
    }
}

void TestPassword::matching() {
    QFETCH(bool, clearText);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);

    QVERIFY(clearText ? writeSetting(passwordValueName(), stored) : registerPassword(stored));
    QCOMPARE(checkPassword(typed), matches ? PasswordCheck::Match : PasswordCheck::Wrong);
}

void TestPassword::malformedHashNeverMatches_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("prefix only") << u"$argon2id$"_s;
    QTest::newRow("garbage after the parameters") << u"$argon2id$v=19$m=8,t=1,p=1$garbage"_s;
    QTest::newRow("too long") << u"$argon2id$v=19$m=8,t=1,p=1$"_s + QString(300, u'A');
    QTest::newRow("argon2i garbage") << u"$argon2i$nothing"_s;
}

void TestPassword::malformedHashNeverMatches() {
    QFETCH(QString, stored);
    QVERIFY(writeSetting(passwordValueName(), stored));
    QCOMPARE(checkPassword(u""_s), PasswordCheck::Wrong);
    QCOMPARE(checkPassword(stored), PasswordCheck::Wrong);
    QCOMPARE(SettingsSandbox::storedPassword(), stored);
}

void TestPassword::clearTextIsReplacedByHashOnMatch() {
    QVERIFY(writeSetting(passwordValueName(), u"OldPass"_s));

    QCOMPARE(checkPassword(u"oldpass"_s), PasswordCheck::Wrong);
    QCOMPARE(SettingsSandbox::storedPassword(), u"OldPass"_s);

    QCOMPARE(checkPassword(u"OldPass"_s), PasswordCheck::Match);
    QVERIFY(SettingsSandbox::storedPassword().startsWith(u"$argon2id$"_s));
    QVERIFY(!SettingsSandbox::fileContents().contains("OldPass"));
    QCOMPARE(checkPassword(u"OldPass"_s), PasswordCheck::Match);
    QCOMPARE(checkPassword(u"oldpass"_s), PasswordCheck::Wrong);
}

void TestPassword::rehashAfterMatch_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("rehashed");

    const QByteArray password = "pw";
    char argon2i[crypto_pwhash_STRBYTES] = {};
    QVERIFY(crypto_pwhash_argon2i_str(argon2i, password.constData(), password.size(),
                                      crypto_pwhash_argon2i_OPSLIMIT_MIN,
                                      crypto_pwhash_argon2i_MEMLIMIT_MIN) == 0);
    char weaker[crypto_pwhash_STRBYTES] = {};
    QVERIFY(crypto_pwhash_str(weaker, password.constData(), password.size(),
                              crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) == 0);
    char current[crypto_pwhash_STRBYTES] = {};
    QVERIFY(crypto_pwhash_str(current, password.constData(), password.size(),
                              crypto_pwhash_OPSLIMIT_MIN + 1, crypto_pwhash_MEMLIMIT_MIN) == 0);

    QTest::newRow("older argon2i") << QString::fromLatin1(argon2i) << true;
    QTest::newRow("weaker limits") << QString::fromLatin1(weaker) << true;
    QTest::newRow("today's limits") << QString::fromLatin1(current) << false;
}

void TestPassword::rehashAfterMatch() {
    QFETCH(QString, stored);
    QFETCH(bool, rehashed);
    setHashLimits({crypto_pwhash_OPSLIMIT_MIN + 1, crypto_pwhash_MEMLIMIT_MIN});
    QVERIFY(writeSetting(passwordValueName(), stored));

    QCOMPARE(checkPassword(u"wrong"_s), PasswordCheck::Wrong);
    QCOMPARE(SettingsSandbox::storedPassword(), stored);

    QCOMPARE(checkPassword(u"pw"_s), PasswordCheck::Match);
    const QString now = SettingsSandbox::storedPassword();
    QCOMPARE(now != stored, rehashed);
    QVERIFY(now.startsWith(u"$argon2id$v=19$m=8,t=2,p=1$"_s));
    QCOMPARE(checkPassword(u"pw"_s), PasswordCheck::Match);
}

void TestPassword::valuesRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("path with blanks, commas and japanese") << u"/tmp/a b,c/起動 プログラム"_s;
    QTest::newRow("windows path") << u"C:\\Program Files\\音楽\\play.exe"_s;
    QTest::newRow("equals and semicolons") << u"k=v; x=\"y\""_s;
    QTest::newRow("empty") << u""_s;
}

void TestPassword::valuesRoundTrip() {
    QFETCH(QString, value);
    QVERIFY(writeSetting(programValueName(), value));
    QCOMPARE(SettingsSandbox::storedProgram(), value);
}

void TestPassword::settingsFileIsOwnerOnly_data() {
    QTest::addColumn<bool>("fileExisted");
    QTest::newRow("new file") << false;
    QTest::newRow("file left readable by others") << true;
}

void TestPassword::settingsFileIsOwnerOnly() {
    QFETCH(bool, fileExisted);
    const QString path = tobiran::settingsLocation();
    if (fileExisted) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Startup]\nDIR=/bin/true\n");
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    }
    QVERIFY(registerPassword(u"x"_s));
    QCOMPARE(SettingsSandbox::fileMode(path), 0600);
    QVERIFY(writeSetting(programValueName(), u"/bin/false"_s));
    QCOMPARE(SettingsSandbox::fileMode(path), 0600);
    QCOMPARE(checkPassword(u"x"_s), PasswordCheck::Match);
}

void TestPassword::failedWriteIsReported() {
    // A folder where the file should be: nothing can be written there, even by root.
    QVERIFY(QDir().mkpath(tobiran::settingsLocation()));
    QVERIFY(!registerPassword(u"x"_s));
    QVERIFY(!writeSetting(programValueName(), u"/bin/true"_s));
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
