// Many random cases against the stored password: settings files damaged in every way a byte
// can be, and passwords of every kind of text. Prints what it tried; run longer with
// TOBIRAN_RELIABILITY_ROUNDS=<tampered files> (passwords: a quarter of that).
#include "fixture.h"
#include "launcherpassword.h"
#include "launchersettings.h"
#include "passwordhash.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;
using namespace tobiran;

namespace {

// The variable is read again on each call. Unset, unreadable, zero and negative values all give
// the default of 500 tampered files.
int rounds() {
    const int asked = qEnvironmentVariableIntValue("TOBIRAN_RELIABILITY_ROUNDS");
    return asked > 0 ? asked : 500;
}

// Bytes that mean something to the settings format or to text decoding.
constexpr char specialBytes[] = "\0\n\r\\\",=[]@$;#%\x7f\xff\xfe\x80";
// The length is passed because the text begins with a zero byte, at which a plain conversion would
// stop and yield nothing. The minus 1 drops only the literal's own terminator.
const QByteArray oddBytes = QByteArray(specialBytes, sizeof specialBytes - 1) +
                            QByteArray("鍵🎵\u0301") + QByteArray("@Variant(") +
                            QByteArray("@ByteArray(") + QByteArray("@Invalid()");

// Works on its own copy, so the caller's sound text survives. The result can equal the input, for
// instance when the truncation picks the full length, so a round may still hold an intact hash.
QByteArray tamper(QByteArray text, QRandomGenerator &random, QString &kind) {
    // Yields 0 to size, both included. An existing byte is therefore picked with text.size() - 1,
    // while an insertion point may be text.size(), the very end.
    const auto at = [&](qsizetype size) { return qsizetype(random.bounded(int(size) + 1)); };
    switch (random.bounded(6)) {
    case 0:
        kind = u"byte changed"_s;
        if (!text.isEmpty())
            text[at(text.size() - 1)] = char(random.bounded(256));
        break;
    case 1:
        kind = u"truncated"_s;
        text.truncate(at(text.size()));
        break;
    case 2: {
        kind = u"odd bytes inserted"_s;
        const qsizetype from = at(oddBytes.size() - 1);
        // Takes 1 to 12 bytes, fewer when the slice starts near the end of oddBytes, and may cut a
        // multi-byte character in half.
        text.insert(at(text.size()), oddBytes.mid(from, 1 + random.bounded(12)));
        break;
    }
    case 3: {
        kind = u"cost edited"_s;
        const QByteArray number = QByteArray::number(
            random.bounded(2) == 0 ? quint64(random.generate()) : quint64(random.generate64()));
        const QByteArray key = QByteArrayList{"m=", "t=", "p="}.at(random.bounded(3));
        // With "m=65536,t=3" and ',' chosen, start is 0 and end is 7, so 7 - 0 - 2 = 5 digits are
        // replaced. With '$' chosen the later parameters go as well. Without a terminator end is
        // -1, the length is raised to 0 and the number is only inserted.
        const qsizetype start = text.indexOf(key);
        if (start >= 0) {
            const qsizetype end = text.indexOf(random.bounded(2) ? ',' : '$', start);
            text.replace(start + 2, std::max<qsizetype>(end - start - 2, 0), number);
        }
        break;
    }
    case 4: {
        kind = u"slice repeated"_s;
        const qsizetype from = at(text.size());
        // A slice of at most 63 bytes is repeated up to 4 or up to 20000 times, so the file can
        // grow by 1,260,000 bytes.
        text.insert(at(text.size()),
                    text.mid(from, random.bounded(64))
                        .repeated(1 + random.bounded(random.bounded(2) ? 4 : 20000)));
        break;
    }
    default: {
        kind = u"random bytes"_s;
        // The length is 0 to 4095, so an empty file is among the cases.
        text = QByteArray(random.bounded(4096), '\0');
        for (char &c : text)
            c = char(random.bounded(256));
        break;
    }
    }
    return text;
}

// Picks up to 64 characters, possibly none. A quarter of the passwords draw a new range for each
// character; the others stay in one range. Emoji take two UTF-16 units, so the text can be longer
// than the number of picks.
QString randomPassword(QRandomGenerator &random, QString &kind) {
    struct Kind {
        const char *name;
        char32_t from, to;
    };
    static const Kind kinds[] = {
        {"ASCII", 0x20, 0x7e},
        {"hiragana", 0x3041, 0x3096},
        {"katakana", 0x30a1, 0x30fa},
        {"kanji", 0x4e00, 0x9fff},
        {"half-width kana", 0xff61, 0xff9f},
        {"full-width forms", 0xff01, 0xff5e},
        {"emoji", 0x1f300, 0x1faff},
        {"arabic", 0x0600, 0x06ff},
        {"control characters", 0x01, 0x1f},
        {"combining marks", 0x0300, 0x036f},
    };
    const bool mixed = random.bounded(4) == 0;
    const Kind &main = kinds[random.bounded(int(std::size(kinds)))];
    kind = mixed ? u"mixed"_s : QString::fromLatin1(main.name);
    const int length = random.bounded(65);
    QString text;
    for (int i = 0; i < length; ++i) {
        const Kind &k = mixed ? kinds[random.bounded(int(std::size(kinds)))] : main;
        // Both ends of a range belong to it: for ASCII 0x7e - 0x20 + 1 gives 95 choices.
        const char32_t c = k.from + char32_t(random.bounded(int(k.to - k.from + 1)));
        if (k.from == 0x0300)
            text.append(u'a'); // a mark needs something to sit on
        text.append(QString::fromUcs4(&c, 1));
    }
    return text;
}

// The result differs from the input in each branch: one unit shorter, one longer, or with U+00E9
// put in, a character that lies in none of the ranges of randomPassword().
QString changedOnce(QString text, QRandomGenerator &random) {
    if (text.isEmpty())
        return u"x"_s;
    switch (random.bounded(3)) {
    case 0:
        return text.chopped(1);
    case 1:
        return text + text.back();
    default:
        text[random.bounded(int(text.size()))] = QChar(u'\u00e9');
        return text;
    }
}

} // namespace

class TestReliability : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }
    void tamperedSettingsNeverOpen();
    void passwordsOfEveryKind();

private:
    SettingsSandbox m_sandbox;
};

void TestReliability::tamperedSettingsNeverOpen() {
    m_sandbox.reset();
    QVERIFY(registerPassword(u"pw"_s));
    QVERIFY(writeSetting(programValueName(), u"/usr/bin/player"_s));
    // Taken once. Each round damages this text afresh, so damage does not pile up and the password
    // "new" from the round before is gone.
    const QByteArray sound = SettingsSandbox::fileContents();
    const QString path = settingsLocation();
    // A fixed seed, so that the generator starts each run from the same state.
    QRandomGenerator random(20261220);

    std::map<QString, int> kinds, readAs;
    int openedByHash = 0, openedByClearText = 0;
    qint64 slowestCheck = 0;
    for (int round = 0; round < rounds(); ++round) {
        QString kind;
        const QByteArray text = tamper(sound, random, kind);
        ++kinds[kind];
        QVERIFY(SettingsSandbox::writeFile(path, text, 0600));
        // Read before the checks, because a match may rewrite the stored value. The verdicts below
        // are judged against this reading.
        const std::optional<QString> stored = readSetting(passwordValueName());
        const StoredKind storedAs = stored ? storedKind(*stored) : StoredKind::NotSet;
        // Such a hash is counted here and again as "a hash", so the counts in readAs can add up to
        // more than the rounds.
        if (storedAs == StoredKind::Hash && !hashCostIsSane(*stored))
            ++readAs[u"a hash beyond a sane cost"_s];
        ++readAs[!stored                          ? u"no text"_s
                 : storedAs == StoredKind::Hash   ? u"a hash"_s
                 : storedAs == StoredKind::NotSet ? u"not set"_s
                                                  : u"clear text"_s];
        for (const QString &typed : {u""_s, u"wrong"_s, u"pw"_s}) {
            QElapsedTimer timer;
            timer.start();
            const PasswordCheck result = checkPassword(typed);
            slowestCheck = std::max(slowestCheck, timer.elapsed());
            if (result != PasswordCheck::Match)
                continue;
            // Only the password itself, or a clear text left exactly as typed, opens.
            const bool byHash = typed == u"pw" && storedAs == StoredKind::Hash;
            // Excludes byHash, since storedAs has a single value. A file that lost its password
            // value satisfies neither, so a match there fails the test with the file's bytes in
            // hex.
            const bool byClearText = storedAs == StoredKind::ClearText && *stored == typed;
            openedByHash += byHash;
            openedByClearText += byClearText;
            QVERIFY2(byHash || byClearText,
                     qPrintable(kind + u": "_s + QString::fromLatin1(text.toHex())));
            // The match may have replaced a clear text by a hash: put the tampered text back.
            QVERIFY(SettingsSandbox::writeFile(path, text, 0600));
        }
        // Whatever was there, the owner can register anew.
        QVERIFY2(registerPassword(u"new"_s), qPrintable(kind));
        QCOMPARE(checkPassword(u"new"_s), PasswordCheck::Match);
    }
    QString summary;
    for (const auto &[name, count] : kinds)
        summary += u"%1 %2, "_s.arg(count).arg(name);
    summary += u"read as: "_s;
    for (const auto &[name, count] : readAs)
        summary += u"%1 %2, "_s.arg(count).arg(name);
    qInfo("%d tampered settings files (%s); opened only by the password against an intact "
          "hash (%d) or by a clear text read exactly as typed (%d); slowest check %lld ms",
          rounds(), qPrintable(summary), openedByHash, openedByClearText, slowestCheck);
}

// Each password must match itself, refuse a near miss and leave no readable trace in the file.
// With the default of 500 rounds that makes 125 random passwords and 3 long ones.
void TestReliability::passwordsOfEveryKind() {
    m_sandbox.reset();
    QRandomGenerator random(1220);
    std::map<QString, int> kinds;
    // Keeps at least one random password when fewer than 4 rounds are asked for.
    const int count = std::max(rounds() / 4, 1);
    for (int round = 0; round < count + 3; ++round) {
        QString kind;
        QString password;
        if (round < count) {
            password = randomPassword(random, kind);
        } else {
            // Long ones: a kilobyte, 64 kilobytes and a megabyte of mixed text.
            const int length = QList<int>{1 << 10, 1 << 16, 1 << 20}.at(round - count);
            kind = u"long (1 KB to 1 MB)"_s;
            // Receives the kind of each piece and is then ignored, so a long password counts under
            // one heading. Whole pieces are appended, so the length may pass the target a little.
            QString part;
            while (password.size() < length)
                password += randomPassword(random, part);
        }
        ++kinds[kind];
        QVERIFY(registerPassword(password));
        QCOMPARE(checkPassword(password), PasswordCheck::Match);
        QCOMPARE(checkPassword(changedOnce(password, random)), PasswordCheck::Wrong);
        const QByteArray file = SettingsSandbox::fileContents();
        // Holds for the megabyte password too: what is stored must not grow with what was typed.
        QVERIFY(file.size() < 512);
        // A shorter password could turn up in the file by chance, as a single letter easily does,
        // so only those of 8 or more UTF-8 bytes are searched for.
        if (password.toUtf8().size() >= 8)
            QVERIFY(!file.contains(password.toUtf8()));
    }
    QString summary;
    for (const auto &[name, n] : kinds)
        summary += u"%1 %2, "_s.arg(n).arg(name);
    qInfo("%d passwords registered and matched exactly, a near miss refused each time: %s",
          count + 3, qPrintable(summary));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestReliability)
#include "tst_reliability.moc"
