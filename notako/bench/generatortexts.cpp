/*
 * Makes the texts of the generated collection by drawing from built-in word lists with the
 * caller's Random. The lists are plain strings cut at blanks, built on first use and then shared
 * by reference. Names are put together from pairs of a text and its reading, so both halves grow
 * in step, and titles come from a few sentence patterns over nouns and adjectives. The order of
 * the lists matters: an index or draw picks by position, so inserting a word changes what a given
 * seed produces.
 */
#include "generatortexts.h"

#include <QLocale>

#include <cmath>
#include <iterator>

using namespace Qt::StringLiterals;

namespace GeneratorTexts {

// SplitMix64: the state moves on by a constant and the result is a scrambled copy of it, so the
// sequence depends on the seed alone. Unsigned overflow wraps by definition here and is part of
// the method.
std::uint64_t Random::next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Picks an index from 0 to n - 1 that leans towards 0 the more the larger the power is. For n =
// 280 and power 3.5 a draw of 0.5 gives index 24, so half of the picks fall among the first 25. n
// must be at least 1, or the result is -1.
int Random::skewed(int n, double power) {
    return qMin(n - 1, int(n * std::pow(unit(), power)));
}

namespace {

// Words split by blanks; a pair list alternates a text and its reading.
QStringList words(const char16_t *text) {
    // The blank is the separator, so an entry cannot contain one itself. Runs of blanks leave no
    // empty entries.
    return QString::fromUtf16(text).split(u' ', Qt::SkipEmptyParts);
}

// Both lists have the same length, and one index gives a text and its own reading.
struct Pairs {
    QStringList texts, readings;
};
// A text entered without its reading would shift each later pair by one. A single word left at the
// end is dropped.
Pairs pairs(const char16_t *text) {
    const QStringList all = words(text);
    Pairs p;
    for (qsizetype i = 0; i + 1 < all.size(); i += 2) {
        p.texts << all.at(i);
        p.readings << all.at(i + 1);
    }
    return p;
}

// The Latin syllables carry their readings in half-width kana, where a voiced sound takes two
// characters, as in ga and ｶﾞ. The static is filled on the first call and the reference stays
// valid afterwards.
const Pairs &syllables() {
    static const Pairs p =
        pairs(u"ka ｶ ki ｷ ku ｸ ke ｹ ko ｺ sa ｻ shi ｼ su ｽ se ｾ so ｿ ta ﾀ chi ﾁ tsu ﾂ te ﾃ to ﾄ "
              u"na ﾅ ni ﾆ nu ﾇ ne ﾈ no ﾉ ha ﾊ hi ﾋ fu ﾌ he ﾍ ho ﾎ ma ﾏ mi ﾐ mu ﾑ me ﾒ mo ﾓ ya ﾔ "
              u"yu ﾕ yo ﾖ ra ﾗ ri ﾘ ru ﾙ re ﾚ ro ﾛ wa ﾜ n ﾝ ga ｶﾞ gi ｷﾞ go ｺﾞ za ｻﾞ ji ｼﾞ zu ｽﾞ "
              u"da ﾀﾞ de ﾃﾞ do ﾄﾞ ba ﾊﾞ bi ﾋﾞ be ﾍﾞ bo ﾎﾞ pa ﾊﾟ pi ﾋﾟ po ﾎﾟ ry ﾘｨ vo ｳﾞｫ "
              u"la ﾗ lu ﾙ ve ｳﾞｪ ti ﾃｨ");
    return p;
}

// 48 surnames with the 36 given names make 1728 different singers, so names repeat in a large
// collection.
const Pairs &surnames() {
    static const Pairs p = pairs(
        u"佐藤 ｻﾄｳ 鈴木 ｽｽﾞｷ 高橋 ﾀｶﾊｼ 田中 ﾀﾅｶ 伊藤 ｲﾄｳ 渡辺 ﾜﾀﾅﾍﾞ 山本 ﾔﾏﾓﾄ 中村 ﾅｶﾑﾗ "
        u"小林 ｺﾊﾞﾔｼ 加藤 ｶﾄｳ 吉田 ﾖｼﾀﾞ 山田 ﾔﾏﾀﾞ 佐々木 ｻｻｷ 山口 ﾔﾏｸﾞﾁ 松本 ﾏﾂﾓﾄ 井上 ｲﾉｳｴ "
        u"木村 ｷﾑﾗ 林 ﾊﾔｼ 斎藤 ｻｲﾄｳ 清水 ｼﾐｽﾞ 山崎 ﾔﾏｻﾞｷ 森 ﾓﾘ 池田 ｲｹﾀﾞ 橋本 ﾊｼﾓﾄ "
        u"阿部 ｱﾍﾞ 石川 ｲｼｶﾜ 山下 ﾔﾏｼﾀ 中島 ﾅｶｼﾞﾏ 石井 ｲｼｲ 小川 ｵｶﾞﾜ 前田 ﾏｴﾀﾞ 岡田 ｵｶﾀﾞ "
        u"長谷川 ﾊｾｶﾞﾜ 藤田 ﾌｼﾞﾀ 近藤 ｺﾝﾄﾞｳ 坂本 ｻｶﾓﾄ 遠藤 ｴﾝﾄﾞｳ 青木 ｱｵｷ 藤井 ﾌｼﾞｲ 西村 ﾆｼﾑﾗ "
        u"福田 ﾌｸﾀﾞ 太田 ｵｵﾀ 三浦 ﾐｳﾗ 岡本 ｵｶﾓﾄ 松田 ﾏﾂﾀﾞ 中川 ﾅｶｶﾞﾜ 原 ﾊﾗ 竹内 ﾀｹｳﾁ");
    return p;
}

const Pairs &givenNames() {
    static const Pairs p = pairs(
        u"美咲 ﾐｻｷ 陽菜 ﾋﾅ 葵 ｱｵｲ 結衣 ﾕｲ 彩 ｱﾔ 真由美 ﾏﾕﾐ 恵子 ｹｲｺ 由紀 ﾕｷ 千尋 ﾁﾋﾛ 明美 ｱｹﾐ "
        u"優子 ﾕｳｺ 直子 ﾅｵｺ 瞳 ﾋﾄﾐ 舞 ﾏｲ 翔 ｼｮｳ 大輔 ﾀﾞｲｽｹ 健太 ｹﾝﾀ 拓也 ﾀｸﾔ 達也 ﾀﾂﾔ "
        u"浩二 ｺｳｼﾞ 誠 ﾏｺﾄ 隆 ﾀｶｼ 剛 ﾂﾖｼ 聡 ｻﾄｼ 亮 ﾘｮｳ 蓮 ﾚﾝ 悠真 ﾕｳﾏ 陽介 ﾖｳｽｹ "
        u"英樹 ﾋﾃﾞｷ 和也 ｶｽﾞﾔ 修 ｵｻﾑ 晴美 ﾊﾙﾐ 久美子 ｸﾐｺ 雅人 ﾏｻﾄ 光 ﾋｶﾙ 茜 ｱｶﾈ");
    return p;
}

const Pairs &groupWords() {
    static const Pairs p = pairs(
        u"月光 ｹﾞｯｺｳ 青空 ｱｵｿﾞﾗ 夜桜 ﾖｻﾞｸﾗ 花火 ﾊﾅﾋﾞ 銀河 ｷﾞﾝｶﾞ 風鈴 ﾌｳﾘﾝ 雷鳴 ﾗｲﾒｲ 白夜 ﾋﾞｬｸﾔ "
        u"東京 ﾄｳｷｮｳ 大阪 ｵｵｻｶ 横浜 ﾖｺﾊﾏ 京都 ｷｮｳﾄ 札幌 ｻｯﾎﾟﾛ 博多 ﾊｶﾀ 湘南 ｼｮｳﾅﾝ "
        u"ネオン ﾈｵﾝ サンセット ｻﾝｾｯﾄ ミッドナイト ﾐｯﾄﾞﾅｲﾄ スカイ ｽｶｲ ブルー ﾌﾞﾙｰ");
    return p;
}

// Joined straight onto a group word, without a blank: 月光 and 楽団 become 月光楽団.
const Pairs &groupSuffixes() {
    static const Pairs p = pairs(u"楽団 ｶﾞｸﾀﾞﾝ 少年 ｼｮｳﾈﾝ 少女 ｼｮｳｼﾞｮ 倶楽部 ｸﾗﾌﾞ ズ ｽﾞ "
                                 u"バンド ﾊﾞﾝﾄﾞ オーケストラ ｵｰｹｽﾄﾗ 合唱団 ｶﾞｯｼｮｳﾀﾞﾝ "
                                 u"ボーイズ ﾎﾞｰｲｽﾞ シスターズ ｼｽﾀｰｽﾞ 三重奏団 ｻﾝｼﾞｭｳｿｳﾀﾞﾝ");
    return p;
}

// Changes the first letter alone and gives an empty text back as it is.
QString capitalised(const QString &text) {
    return text.left(1).toUpper() + text.mid(1);
}

// A name in Latin letters made of syllables, with the reading of the same ones.
Artist syllableName(Random &random, int minimum, int spread) {
    // The count runs from minimum to minimum + spread - 1, so (2, 3) makes two to four syllables.
    // The same index k feeds both halves: ka and mi give Kami with the reading ｶﾐ.
    const Pairs &s = syllables();
    Artist a;
    const int count = minimum + random.below(spread);
    for (int i = 0; i < count; ++i) {
        const int k = random.below(int(s.texts.size()));
        a.name += s.texts.at(k);
        a.reading += s.readings.at(k);
    }
    a.name = capitalised(a.name);
    return a;
}

const QStringList &japaneseNouns() {
    static const QStringList w = words(
        u"夜明け 海 風 星 空 月 雨 雪 花 夢 光 影 街 道 森 川 島 窓 扉 鏡 時計 手紙 記憶 約束 "
        u"季節 夏 冬 春 秋 朝 夜 午後 黄昏 真夜中 彼方 未来 昨日 明日 永遠 瞬間 旅 汽車 港 "
        u"灯台 砂漠 銀河 宇宙 地図 羅針盤 翼 鳥 猫 薔薇 桜 向日葵 硝子 螺旋 迷路 楽園 "
        u"東京 横浜 渚 岬 坂道 交差点 屋上 教室 放課後 ラジオ テレビ メロディ リズム "
        u"ハーモニー ワルツ ブルース バラード セレナーデ ララバイ ノクターン カーニバル");
    return w;
}

// The entries bring their own ending (い, な or の), so a title can set them directly before a noun.
const QStringList &japaneseAdjectives() {
    static const QStringList w =
        words(u"青い 赤い 白い 遠い 優しい 悲しい 眩しい 静かな 小さな 大きな 最後の 最初の "
              u"秘密の 永遠の 真夏の 真冬の 幻の 透明な 不思議な 懐かしい 新しい 古い");
    return w;
}

// Also the source of the names in labels(), so a change here alters the record labels as well as
// the titles.
const QStringList &latinNouns() {
    static const QStringList w =
        words(u"Night Day Dream Heart Love Rain Fire Light Shadow River Ocean Sky Star Moon Sun "
              u"City Road Highway Train Station Garden Window Mirror Memory Promise Season Summer "
              u"Winter Spring Autumn Morning Evening Midnight Tomorrow Yesterday Forever Paradise "
              u"Horizon Island Desert Mountain Valley Angel Ghost Rose Wolf Tiger Bird Wings Stone "
              u"Glass Silver Gold Diamond Thunder Storm Wind Wave Echo Voice Song Dance Blues Soul "
              u"Groove Rhythm Machine Radio Signal Circus Carnival Symphony Serenade Lullaby");
    return w;
}

const QStringList &latinAdjectives() {
    static const QStringList w =
        words(u"Blue Red Black White Golden Silent Endless Broken Electric Lonely Sweet Wild "
              u"Little Big Last First Secret Eternal Lost Hidden Crazy Velvet Neon Cosmic");
    return w;
}

// Short titles repeat across a collection; most are longer and rarely repeat.
QString japaneseTitle(Random &random) {
    // The thresholds on k are twentieths: 5% a lone noun, 5% with へ, 10% adjective and noun, 15%
    // joined by の, 10% by と, then 25%, 15% and 15% for the patterns with three words. A new
    // pattern has to take its share from another one.
    const QStringList &n = japaneseNouns();
    const QStringList &a = japaneseAdjectives();
    const int k = random.below(20);
    if (k < 1)
        return random.pick(n);
    if (k < 2)
        return random.pick(n) + u"へ"_s;
    if (k < 4)
        return random.pick(a) + random.pick(n);
    if (k < 7)
        return random.pick(n) + u"の"_s + random.pick(n);
    if (k < 9)
        return random.pick(n) + u"と"_s + random.pick(n);
    if (k < 14)
        return random.pick(a) + random.pick(n) + u"の"_s + random.pick(n);
    if (k < 17)
        return random.pick(n) + u"の"_s + random.pick(a) + random.pick(n);
    return random.pick(n) + u"、"_s + random.pick(n) + u"、"_s + random.pick(n);
}

QString latinTitle(Random &random) {
    // Works in twentieths like japaneseTitle(): 5%, 10%, 15%, 10% and 10% for the patterns down to
    // "The ...", then 25% each for the last two, which have the most combinations.
    const QStringList &n = latinNouns();
    const QStringList &a = latinAdjectives();
    const int k = random.below(20);
    if (k < 1)
        return random.pick(n);
    if (k < 3)
        return random.pick(a) + u' ' + random.pick(n);
    if (k < 6)
        return random.pick(n) + u" of "_s + random.pick(n);
    if (k < 8)
        return random.pick(n) + u" & "_s + random.pick(n);
    if (k < 10)
        return u"The "_s + random.pick(a) + u' ' + random.pick(n);
    if (k < 15)
        return random.pick(a) + u' ' + random.pick(n) + u' ' + random.pick(n);
    return random.pick(a) + u' ' + random.pick(n) + u" of the "_s + random.pick(n);
}

QString anyTitle(Random &random) {
    return random.chance(0.55) ? japaneseTitle(random) : latinTitle(random);
}

} // namespace

// The cases set the mix: 30% singers, 20% Japanese groups, 30% bands and 20% persons with Latin
// names.
Artist artist(Random &random) {
    switch (random.below(10)) {
    case 0:
    case 1:
    case 2: { // a singer
        const Pairs &s = surnames();
        const Pairs &g = givenNames();
        const int i = random.below(int(s.texts.size()));
        const int j = random.below(int(g.texts.size()));
        // The same i and j serve the name and the reading, so 佐藤 and 美咲 give 佐藤美咲 with ｻﾄｳﾐｻｷ.
        return {s.texts.at(i) + g.texts.at(j), s.readings.at(i) + g.readings.at(j)};
    }
    case 3:
    case 4: { // a Japanese group
        const Pairs &w = groupWords();
        const Pairs &x = groupSuffixes();
        const int i = random.below(int(w.texts.size()));
        const int j = random.below(int(x.texts.size()));
        Artist a{w.texts.at(i) + x.texts.at(j), w.readings.at(i) + x.readings.at(j)};
        // The 20 group words and 11 suffixes make just 220 names, so half of the groups get a
        // made-up word in front, in the reading as well.
        if (random.chance(0.5)) { // told apart by a made-up word
            const Artist extra = syllableName(random, 2, 2);
            a.name = extra.name + u' ' + a.name;
            a.reading = extra.reading + u' ' + a.reading;
        }
        return a;
    }
    case 5:
    case 6:
    case 7: { // a band
        Artist a = syllableName(random, 2, 3);
        // The added article and plural s are matched by ｻﾞ and ｽﾞ in the reading.
        if (random.chance(0.3)) {
            a.name = u"The "_s + a.name + u's';
            a.reading = u"ｻﾞ "_s + a.reading + u"ｽﾞ"_s;
        }
        return a;
    }
    default: { // a person with a Latin name
        const Artist first = syllableName(random, 2, 2);
        const Artist last = syllableName(random, 2, 3);
        return {first.name + u' ' + last.name, first.reading + u'･' + last.reading};
    }
    }
}

// About 15% of the titles get an ending from the list, set off by a blank.
QString albumTitle(Random &random) {
    QString title = anyTitle(random);
    static const QStringList suffixes = words(
        u"II III Vol.2 Vol.3 (Live) (Remastered) ～ベスト～ ～ライブ～ -Deluxe- 完全版 Remixes");
    if (random.chance(0.15))
        title += u' ' + random.pick(suffixes);
    return title;
}

// About 3% are stock titles that recur on many albums, and these return before an ending could be
// added.
QString trackTitle(Random &random) {
    static const QStringList common = words(u"Intro Interlude Outro イントロ 序曲 Reprise");
    if (random.chance(0.03))
        return random.pick(common);
    QString title = anyTitle(random);
    static const QStringList suffixes =
        words(u"(Instrumental) (Live) (Remix) (Single Version) ～アコースティック～ Part.2");
    if (random.chance(0.1))
        title += u' ' + random.pick(suffixes);
    return title;
}

// Usually nothing; otherwise one entry of the list, now and then two lines.
static QString sometimes(Random &random, const QStringList &list, double often, double twoLines) {
    // Stops here without drawing from the list. The empty text is stored as no value by the
    // generator's Writer.
    if (!random.chance(often))
        return {};
    QString text = random.pick(list);
    // The second line is drawn from the same list and may repeat the first.
    if (random.chance(twoLines))
        text += u'\n' + random.pick(list);
    return text;
}

// About 12% of the tracks have a comment, and the last argument of 0.0 keeps it to a single line.
QString trackComment(Random &random) {
    static const QStringList comments =
        words(u"シングル曲 ボーナストラック ライブ録音 カバー 名曲 デュエット 映画主題歌 CM曲");
    return sometimes(random, comments, 0.12, 0.0);
}

// About 35% of the albums have remarks, and 30% of those run to two lines, roughly one album in
// ten.
QString albumRemarks(Random &random) {
    static const QStringList remarks =
        words(u"初回限定盤 帯付き 中古で購入 サイン入り 紙ジャケット 輸入盤 ボックスセット "
              u"友人から譲り受けた ライブ会場で購入 再発盤 ジャケット違い");
    return sometimes(random, remarks, 0.35, 0.3);
}

// About 30% of the listenings have a memo and 6% have one of two lines.
QString listeningMemo(Random &random) {
    static const QStringList memos =
        words(u"通勤中に 夜、ヘッドホンで 雨の日に 車の中で ライブの予習 久しぶりに 全曲通して "
              u"寝る前に 友人と 新しいスピーカーで B面だけ 何度目かの");
    return sometimes(random, memos, 0.3, 0.2);
}

QString medium(Random &random) {
    // Repeating an entry is how it gets its weight: CD fills 6 of the 12 places, so half of the
    // albums are on CD.
    static const QStringList media = words(u"CD CD CD CD CD CD LP SACD DVD MD カセット Blu-ray");
    return random.pick(media);
}

QString price(Random &random) {
    static const int prices[] = {1000, 1500, 1980, 2000, 2300, 2500, 2800, 3000, 3059, 3300, 4800};
    // The bound follows the array's length, so prices can be added without touching the draw.
    const int yen = prices[random.below(int(std::size(prices)))];
    if (random.chance(0.7))
        return QString::number(yen);
    // Naming the C locale keeps the text independent of the settings of the machine that runs the
    // generator.
    return u"¥"_s + QLocale::c().toString(yen);
}

// Eight prefixes over 35 base genres make 280 entries, built once by the lambda.
const QStringList &genres() {
    static const QStringList list = [] {
        const QStringList base =
            words(u"J-POP ロック ジャズ クラシック 演歌 アニメ サウンドトラック フォーク ブルース "
                  u"ソウル R&B ヒップホップ テクノ ハウス レゲエ ボサノバ ラテン タンゴ シャンソン "
                  u"カントリー パンク メタル オルタナティブ アンビエント 民謡 歌謡曲 ゲーム音楽 "
                  u"フュージョン ファンク ゴスペル オペラ 室内楽 吹奏楽 童謡 ワールド");
        // The dash stands for no prefix, since words() cannot yield an empty entry. It comes first
        // so that the plain genres take the places 0 to 34, which skewed() favours; place 35 is
        // ネオJ-POP.
        const QStringList prefixes =
            words(u"- ネオ ポスト プログレッシブ 和製 フリー エレクトロ アシッド");
        QStringList all;
        for (const QString &prefix : prefixes)
            for (const QString &genre : base)
                all << (prefix == u"-"_s ? genre : prefix + genre);
        return all;
    }();
    return list;
}

// The 74 Latin nouns with five suffixes make 370 labels. The suffix is the outer loop, so the
// first 74 all end in Records, and these are the ones a skewed draw meets most.
const QStringList &labels() {
    static const QStringList list = [] {
        const QStringList suffixes = words(u"Records レコード Music ミュージック Label");
        QStringList all;
        for (const QString &suffix : suffixes)
            for (const QString &noun : latinNouns())
                all << noun + u' ' + suffix;
        return all;
    }();
    return list;
}

} // namespace GeneratorTexts
