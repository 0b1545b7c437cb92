#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The made-up but plausible texts of a generated collection: titles in Japanese
// and Latin letters, artists with their readings in half-width katakana, genres,
// labels, memos. Every choice comes from one seeded generator, so a seed always
// gives the same collection on every machine.
namespace GeneratorTexts {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed) {}
    std::uint64_t next();
    // 0 <= result < n (n > 0).
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // 0 <= result < 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    // An index below n that favours small ones: a few values are common, most rare.
    int skewed(int n, double power = 2.5);
    const QString &pick(const QStringList &list) { return list.at(below(int(list.size()))); }

private:
    std::uint64_t m_state;
};

struct Artist {
    QString name;
    QString reading; // half-width katakana, as the collector types it
};

Artist artist(Random &random);
QString albumTitle(Random &random);
QString trackTitle(Random &random);
QString trackComment(Random &random);  // mostly empty
QString albumRemarks(Random &random);  // mostly empty, sometimes several lines
QString listeningMemo(Random &random); // mostly empty
QString medium(Random &random);
QString price(Random &random); // as typed: "2800", "¥3,059", ...
// A few hundred of each, in a fixed order; pick them with Random::skewed.
const QStringList &genres();
const QStringList &labels();

} // namespace GeneratorTexts
