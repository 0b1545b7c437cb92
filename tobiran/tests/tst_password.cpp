// The stored password: hashing, matching, the mend of old values, and the settings file.
#include "fixture.h"
#include "launcherpassword.h"
#include "launchersettings.h"
#include "passwordhash.h"

#include <sodium.h>

using namespace Qt::StringLiterals;
using namespace tobiran;

// The tests put values into the settings, either through registerPassword and writeSetting or by
// writing the file raw, then ask checkPassword and look at what is stored afterwards. Hashes are
// made with the smallest limits unless a test sets others, which keeps the many rows fast.
class TestPassword : public QObject {
    Q_OBJECT

private slots:
    // When this fails Qt Test runs none of the tests, so nothing is written unless the settings
    // location lies inside the temporary folder.
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }
    // Runs before every test and every data row, so no row sees another's settings and the limits
    // raised by rehashAfterMatch are put back.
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
    void settingsThatAreNotSettingsAreReplaced_data();
    void settingsThatAreNotSettingsAreReplaced();
    void symbolicLinkIsNeverWrittenThrough_data();
    void symbolicLinkIsNeverWrittenThrough();
    void costlyHashIsRefused_data();
    void costlyHashIsRefused();
    void tamperedSettingsAreRefused_data();
    void tamperedSettingsAreRefused();
    void unusualPasswords_data();
    void unusualPasswords();

private:
    SettingsSandbox m_sandbox;
};

void TestPassword::missingValuesReadAsNotSet() {
    // A value that was never stored reads as the text ERROR. Typing that very word must still give
    // NotSet, not a match.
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
        // The leading $ makes an empty first field, then come argon2id, v=19, the parameters, the
        // salt and the digest: six fields, with the salt at index 4.
        QCOMPARE(stored.split(u'$').size(), 6);
    }
    QVERIFY(first.split(u'$').at(4) != second.split(u'$').at(4));
    QVERIFY(!SettingsSandbox::fileContents().contains(u"合言葉"_s.toUtf8()));
    QCOMPARE(checkPassword(u"合言葉"_s), PasswordCheck::Match);
}

// Each of the nine cases runs twice, once stored as a hash and once as clear text, because both
// forms must give the same answer. An empty password counts as set: it matches an empty entry but
// not a blank.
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

// Values that begin like a hash but cannot be read as one. The long row has 27 characters of
// prefix plus 300 letters, well past the 128 bytes of crypto_pwhash_STRBYTES.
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
    // Typing the stored text itself must fail as well: a value with a hash prefix must not be
    // compared as clear text, and a failed check leaves it unchanged.
    QCOMPARE(checkPassword(stored), PasswordCheck::Wrong);
    QCOMPARE(SettingsSandbox::storedPassword(), stored);
}

void TestPassword::clearTextIsReplacedByHashOnMatch() {
    QVERIFY(writeSetting(passwordValueName(), u"OldPass"_s));

    // A wrong try, here only in letter case, must not touch the stored clear text; the replacement
    // waits for a match.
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
    // One pass more than the minimum, the same limits that rehashAfterMatch sets; this is the row
    // that must stay as it is.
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
    // Set before the check, since these are the limits the stored hash is held against; init()
    // goes back to the smallest for the next row.
    setHashLimits({crypto_pwhash_OPSLIMIT_MIN + 1, crypto_pwhash_MEMLIMIT_MIN});
    QVERIFY(writeSetting(passwordValueName(), stored));

    QCOMPARE(checkPassword(u"wrong"_s), PasswordCheck::Wrong);
    QCOMPARE(SettingsSandbox::storedPassword(), stored);

    QCOMPARE(checkPassword(u"pw"_s), PasswordCheck::Match);
    const QString now = SettingsSandbox::storedPassword();
    // Changed exactly when the row says so. The next line holds for all three rows: 8 KiB and two
    // passes, whether the hash was renewed or already had them.
    QCOMPARE(now != stored, rehashed);
    QVERIFY(now.startsWith(u"$argon2id$v=19$m=8,t=2,p=1$"_s));
    QCOMPARE(checkPassword(u"pw"_s), PasswordCheck::Match);
}

// Characters with a meaning of their own in an INI file: commas make lists, semicolons start
// comments, and backslashes and quotes need escaping.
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
        // Written with mode 0644, the default of writeFile, so the launcher's next write has to
        // tighten it.
        QVERIFY(SettingsSandbox::writeFile(path, "[Startup]\nDIR=/bin/true\n"));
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

void TestPassword::settingsThatAreNotSettingsAreReplaced_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("prose") << QByteArray("Shopping: rice, tea\nremember the 5th\n");
    QTest::newRow("json") << QByteArray("{\"KAGINO\": \"x\", \"DIR\": [1, 2]}\n");
    // The length is given because the bytes include NULs, at which a plain C string would end.
    QTest::newRow("random bytes") << QByteArray("\xff\xfe\x00\x01\x80[=\n\x00\x7f", 10);
    QTest::newRow("unclosed section") << QByteArray("[Startup\nKAGINO=x\n");
}

// The values are written although the old text did not read as settings: the write is
// reported as done, and what is stored is what was written.
void TestPassword::settingsThatAreNotSettingsAreReplaced() {
    QFETCH(QByteArray, contents);
    const QString path = tobiran::settingsLocation();
    QVERIFY(SettingsSandbox::writeFile(path, contents));

    QVERIFY(registerPassword(u"pw"_s));
    QVERIFY(writeSetting(programValueName(), u"/usr/bin/player"_s));
    QCOMPARE(checkPassword(u"pw"_s), PasswordCheck::Match);
    QCOMPARE(SettingsSandbox::storedProgram(), u"/usr/bin/player"_s);
    QCOMPARE(SettingsSandbox::fileMode(path), 0600);
}

void TestPassword::symbolicLinkIsNeverWrittenThrough_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("to a file of the user's") << u"notes.txt"_s;
    QTest::newRow("to a settings file elsewhere") << u"other.conf"_s;
    QTest::newRow("to nothing") << u"missing.conf"_s;
}

void TestPassword::symbolicLinkIsNeverWrittenThrough() {
    QFETCH(QString, target);
    const QString path = tobiran::settingsLocation();
    const QString targetPath = m_sandbox.path() + u'/' + target;
    // Registered only to get the bytes of a real settings file; the file is then removed, as a
    // link cannot be made where one exists.
    QVERIFY(registerPassword(u"old"_s));
    const QByteArray settings = SettingsSandbox::fileContents();
    QVERIFY(QFile::remove(path));

    const QByteArray before = target == u"notes.txt" ? QByteArray("my own notes\n") : settings;
    // The dangling link gets no target, so a write that followed it would show up as a newly made
    // file.
    if (target != u"missing.conf")
        QVERIFY(SettingsSandbox::writeFile(targetPath, before));
    QVERIFY(QFile::link(targetPath, path));

    QVERIFY(!registerPassword(u"new"_s));
    QVERIFY(!writeSetting(programValueName(), u"/bin/true"_s));
    QVERIFY(checkPassword(u"new"_s) != PasswordCheck::Match);

    // The link must still be there, neither followed nor replaced by a file of the launcher's.
    QVERIFY(QFileInfo(path).isSymbolicLink());
    if (target == u"missing.conf") {
        QVERIFY(!QFile::exists(targetPath));
        return;
    }
    QCOMPARE(SettingsSandbox::readFile(targetPath), before);
    // The launcher gives its own file mode 0600, so 0644 here shows that the mode was not changed
    // through the link either.
    QCOMPARE(SettingsSandbox::fileMode(targetPath), 0644);
    // Reading through the link is harmless: a password stored there still works.
    if (target == u"other.conf")
        QCOMPARE(checkPassword(u"old"_s), PasswordCheck::Match);
}

// Passes and memory count together. Taken as multiples of the current limits, the products 1, 4
// and 4 are accepted, while 8, 5 and 2 x 3 = 6 are refused, the last although neither factor alone
// exceeds four.
void TestPassword::costlyHashIsRefused_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("matches");

    // New hashes are made with the smallest limits here: 8 KiB and one pass.
    const auto hashWith = [](unsigned long long passes, std::size_t memoryBytes) {
        const QByteArray password = "pw";
        char out[crypto_pwhash_STRBYTES] = {};
        if (crypto_pwhash_str(out, password.constData(), password.size(), passes, memoryBytes) != 0)
            return QString();
        return QString::fromLatin1(out);
    };
    const QString own = hashWith(1, 8192);
    const auto edited = [&own](const QString &parameters) {
        QString text = own;
        return text.replace(u"m=8,t=1,p=1"_s, parameters);
    };
    QTest::newRow("own limits") << own << true;
    QTest::newRow("four times the memory") << hashWith(1, 4 * 8192) << true;
    QTest::newRow("four times the passes") << hashWith(4, 8192) << true;
    QTest::newRow("eight times the memory") << hashWith(1, 8 * 8192) << false;
    QTest::newRow("five times the passes") << hashWith(5, 8192) << false;
    QTest::newRow("twice of both") << hashWith(2, 3 * 8192) << false;
    // The unit of m is KiB: 4194304 KiB are 4 GiB. Only the cost text is edited here, while salt
    // and digest stay those of the cheap hash.
    QTest::newRow("edited to 4 GiB") << edited(u"m=4194304,t=1,p=1"_s) << false;
    QTest::newRow("edited to 2^32-1 passes") << edited(u"m=8,t=4294967295,p=1"_s) << false;
    QTest::newRow("edited beyond 32 bits") << edited(u"m=8,t=99999999999,p=1"_s) << false;
    // The same number as in own, but spelled differently; the value must not be accepted in that
    // spelling.
    QTest::newRow("edited with a leading zero") << edited(u"m=08,t=1,p=1"_s) << false;
}

void TestPassword::costlyHashIsRefused() {
    QFETCH(QString, stored);
    QFETCH(bool, matches);
    // hashWith gives null when hashing fails; stopped here, so that this is not mistaken for an
    // answer about the limits.
    QVERIFY(!stored.isEmpty());
    QVERIFY(writeSetting(passwordValueName(), stored));
    QCOMPARE(checkPassword(u"pw"_s), matches ? PasswordCheck::Match : PasswordCheck::Wrong);
    QCOMPARE(checkPassword(u""_s), PasswordCheck::Wrong);
}

void TestPassword::tamperedSettingsAreRefused_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("accepted"); // the one password that opens, null for none

    char hash[crypto_pwhash_STRBYTES] = {};
    QVERIFY(crypto_pwhash_str(hash, "pw", 2, crypto_pwhash_OPSLIMIT_MIN,
                              crypto_pwhash_MEMLIMIT_MIN) == 0);
    const QByteArray good(hash);
    QByteArray flipped = good;
    // Swaps one letter for a different one, B only if it was A. Third from the end lies inside the
    // digest and before the last letter, which in unpadded base64 can hold unused bits.
    flipped[flipped.size() - 3] = flipped.at(flipped.size() - 3) == 'A' ? 'B' : 'A';
    // Quoted as the launcher writes it: unquoted, the commas of the parameters make a list.
    const auto quoted = [](const QByteArray &value) { return "KAGINO=\"" + value + '"'; };

    // Values that hold no text, as only a hand edit makes them.
    QTest::newRow("a list") << QByteArray("KAGINO=a, b") << QString();
    QTest::newRow("an empty list") << QByteArray("KAGINO=@Invalid()") << QString();
    QTest::newRow("bytes") << QByteArray("KAGINO=@ByteArray(pw)") << QString();
    QTest::newRow("a damaged object")
        << QByteArray("KAGINO=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1fgarbage)") << QString();
    QTest::newRow("a rectangle") << QByteArray("KAGINO=@Rect(1 2 3 4)") << QString();
    // Damaged hashes.
    QTest::newRow("the hash") << quoted(good) << u"pw"_s;
    QTest::newRow("the hash unquoted") << "KAGINO=" + good << QString();
    QTest::newRow("truncated hash") << quoted(good.left(good.size() - 10)) << QString();
    QTest::newRow("one digest letter changed") << quoted(flipped) << QString();
    QTest::newRow("parameters only") << quoted("$argon2id$v=19$m=8,t=1,p=1$") << QString();
    QTest::newRow("full-width letters in it")
        << quoted(good.left(30) + "ＡＢＣ" + good.mid(33)) << QString();
    QTest::newRow("a megabyte after the prefix")
        << quoted("$argon2id$" + QByteArray(1 << 20, 'A')) << QString();
    QTest::newRow("a NUL inside") << quoted(good.left(30) + "\\0" + good.mid(31)) << QString();
    // Clear text, as an earlier install stored it: only that exact text opens.
    QTest::newRow("clear text with a NUL") << QByteArray("KAGINO=pw\\0x") << u"pw\0x"_s;
    QTest::newRow("clear text, a megabyte")
        << "KAGINO=" + QByteArray(1 << 20, 'k') << QString(1 << 20, u'k');
    QTest::newRow("clear text, bytes that are not UTF-8")
        << QByteArray("KAGINO=\xff\xfe\x80") << u"\uFFFD\uFFFD\uFFFD"_s;
    // Outside the Startup section the value does not count, so the marker in the last column asks
    // for NotSet instead of a password.
    QTest::newRow("the value in another section")
        << "[Other]\n" + quoted(good) << QString(u"<not set>"_s);
}

void TestPassword::tamperedSettingsAreRefused() {
    QFETCH(QByteArray, line);
    QFETCH(QString, accepted);
    const QString path = tobiran::settingsLocation();
    // A line that starts its own section is written alone; the others go under Startup, followed
    // by a DIR entry.
    QVERIFY(SettingsSandbox::writeFile(
        path, line.startsWith('[') ? line : "[Startup]\n" + line + "\nDIR=/bin/true\n"));

    if (accepted == u"<not set>") {
        QCOMPARE(checkPassword(u"pw"_s), PasswordCheck::NotSet);
    } else {
        // Besides plain guesses, these include the first item and the whole text of the two-item
        // list, and the word that a missing value reads as.
        for (const QString &typed : {u""_s, u"pw"_s, u"a"_s, u"a, b"_s, u"ERROR"_s}) {
            // Null means that nothing opens, which is different from an empty password, hence
            // isNull() and not isEmpty().
            if (accepted.isNull() || typed != accepted)
                QCOMPARE(checkPassword(typed), PasswordCheck::Wrong);
        }
        if (!accepted.isNull())
            QCOMPARE(checkPassword(accepted), PasswordCheck::Match);
    }

    // The owner can always put a sound value in its place.
    QVERIFY(registerPassword(u"new"_s));
    QCOMPARE(checkPassword(u"new"_s), PasswordCheck::Match);
    QVERIFY(SettingsSandbox::storedPassword().startsWith(u"$argon2id$"_s));
}

// The near misses look alike, are a part of the password, or would become equal if something were
// trimmed, normalised or cut short. As none of them may match, passwords have to be compared by
// their exact characters.
void TestPassword::unusualPasswords_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("nearMiss");

    QTest::newRow("japanese") << u"開けゴマ、ひらけごま"_s << u"開けゴマ、ひらけごま "_s;
    QTest::newRow("half-width kana") << u"ﾊﾟｽﾜｰﾄﾞ"_s << u"パスワード"_s;
    QTest::newRow("full-width latin") << u"ＰＡＳＳ１"_s << u"PASS1"_s;
    // Both spell the same kana, as one code point or as base letter plus U+3099; Unicode
    // normalisation would make them equal.
    QTest::newRow("precomposed") << u"が"_s << u"か\u3099"_s;
    QTest::newRow("combining marks") << u"か\u3099e\u0301"_s << u"がé"_s;
    QTest::newRow("emoji outside the basic plane") << u"🎵🎶𠮷野家"_s << u"🎵🎶吉野家"_s;
    QTest::newRow("cyrillic and greek") << u"пароль-κωδικός"_s << u"пароль-κωδικοσ"_s;
    QTest::newRow("right to left") << u"كلمة\u200fسر"_s << u"كلمةسر"_s;
    QTest::newRow("control characters") << u"a\tb\nc\rd\u0001"_s << u"a b c d"_s;
    QTest::newRow("a NUL inside") << u"ab\0cd"_s << u"ab"_s;
    QTest::newRow("quotes and backslashes") << u"\"k=v\"; [x] \\n %1 @Invalid()"_s << u"k=v"_s;
    // The near miss lacks one of 1048576 characters, so it shows that the end of a long text
    // counts too.
    QTest::newRow("a megabyte") << QString(1 << 20, u'鍵') << QString((1 << 20) - 1, u'鍵');
}

// Registered through the settings and checked the way the windows check: exact, and never
// found in the file in any form.
void TestPassword::unusualPasswords() {
    QFETCH(QString, password);
    QFETCH(QString, nearMiss);
    QVERIFY(registerPassword(password));
    QCOMPARE(checkPassword(password), PasswordCheck::Match);
    QCOMPARE(checkPassword(nearMiss), PasswordCheck::Wrong);

    const QByteArray file = SettingsSandbox::fileContents();
    // The length of a hash does not grow with the password, so even the row with a megabyte leaves
    // a small file.
    QVERIFY(file.size() < 1024);
    QVERIFY(!file.contains(password.toUtf8()));
    const QStringList lines = QString::fromUtf8(file).split(u'\n', Qt::SkipEmptyParts);
    // After a single registration into empty settings there is the section line and one entry,
    // quoted because of the commas in the parameters.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), u"[Startup]"_s);
    QVERIFY(lines.at(1).startsWith(u"KAGINO=\"$argon2id$v=19$"_s));
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
