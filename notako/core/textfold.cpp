#include "textfold.h"

#include <algorithm>
#include <iterator>

namespace Db {

namespace {

constexpr char16_t LongVowelMark = u'\u30FC';

// The long-vowel mark, the half-width one after NFKC, and what is typed for it.
constexpr char16_t LongVowelLookAlikes[] = {
    u'-',      u'~',      u'\u2010', u'\u2011', u'\u2012', u'\u2013', // hyphens, tilde, dashes
    u'\u2014', u'\u2015', u'\u2212', u'\u301C', u'\u3030', u'\u30FC', // minus, waves, the mark
};
// Middle dots, the katakana ones (full- and half-width after NFKC) included.
constexpr char16_t MiddleDots[] = {u'\u00B7', u'\u2022', u'\u2027',
                                   u'\u2219', u'\u22C5', u'\u30FB'};

template <std::size_t N> bool isOneOf(const char16_t (&set)[N], char16_t c) {
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

char16_t katakanaOf(char16_t c) {
    // ぁ..ゖ and the iteration marks ゝゞ sit 0x60 below their katakana.
    if ((c >= u'\u3041' && c <= u'\u3096') || c == u'\u309D' || c == u'\u309E')
        return char16_t(c + 0x60);
    return c;
}

bool isAscii(const QString &text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

int textFoldVersion() {
    return 1;
}

QString foldText(const QString &text) {
    // Most Latin titles need no normalizing; skipping it keeps a full index
    // build of half a million titles to a fraction of a second.
    const QString normalized =
        isAscii(text) ? text : text.normalized(QString::NormalizationForm_KC);
    const QString folded = normalized.toCaseFolded();
    QString key;
    key.reserve(folded.size());
    for (QChar qc : folded) {
        const char16_t c = qc.unicode();
        if (qc.isSpace() || isOneOf(MiddleDots, c))
            continue;
        if (isOneOf(LongVowelLookAlikes, c))
            key.append(QChar(LongVowelMark));
        else
            key.append(QChar(katakanaOf(c)));
    }
    return key;
}

} // namespace Db
