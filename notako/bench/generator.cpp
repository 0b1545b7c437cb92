/*
 * Builds a benchmark database in a temporary file beside the target and renames it into place once
 * it is complete and flushed. generate() first plans in memory: artists, then each album's share
 * of the tracks and listenings. It then inserts albums with their tracks, the listenings sorted by
 * day, and the totals computed from them, in one transaction through Writer. The random choices
 * come from one Random in sequence, so adding, dropping or moving a draw changes the contents that
 * a seed gives. Writer remembers its first error and skips later work, which lets generate() check
 * for failure at a few points only.
 */
#include "generator.h"

#include "generatortexts.h"

#include "notako/core/schema.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using GeneratorTexts::Random;

namespace {

// The generator's own connection: no journal and no syncing while it fills a
// file that nobody else sees yet.
class Writer {
public:
    // Opens without the create flag, so the schema file must exist already. The negative cache
    // size is in KiB, that is 64 MiB. With the journal off there is no rollback, so generate()
    // deals with a failure by deleting the file.
    explicit Writer(const QString &path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK)
            exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
        else
            fail();
    }
    // Statements go first, because sqlite3_close() refuses to close a connection that still has
    // some. Null entries left by a failed prepare are harmless to sqlite3_finalize().
    ~Writer() {
        for (sqlite3_stmt *s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_handle);
    }
    // An empty error text is the mark of success, so fail() must leave some text behind.
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    void exec(const char *sql) {
        if (ok() && sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    // Returns null once something has failed. The Writer owns the statement and finalizes it, so
    // callers must not.
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *statement = nullptr;
        if (ok() && sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail();
        m_statements.push_back(statement);
        return statement;
    }
    // Binds the values in order (an empty text as no value) and runs the insert.
    template <typename... Values> void insert(sqlite3_stmt *statement, const Values &...values) {
        // Also keeps a null statement from a failed prepare away from the binding calls.
        if (!ok())
            return;
        // The fold over the comma operator runs left to right, so the first value goes to
        // parameter 1 and the order of the arguments must match the columns in the SQL.
        int column = 0;
        (bind(statement, ++column, values), ...);
        if (sqlite3_step(statement) != SQLITE_DONE)
            fail();
        // Makes the statement ready for the next row; the old bindings stay until the next call
        // overwrites them.
        sqlite3_reset(statement);
    }
    // Gives 0 both for a failure and for a query without rows, so ok() has to tell the two apart.
    qint64 scalar(const char *sql) {
        sqlite3_stmt *statement = prepare(sql);
        qint64 value = 0;
        if (ok() && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_reset(statement);
        return value;
    }

private:
    void bind(sqlite3_stmt *statement, int column, qint64 value) {
        sqlite3_bind_int64(statement, column, value);
    }
    void bind(sqlite3_stmt *statement, int column, const QString &value) {
        if (value.isEmpty()) {
            sqlite3_bind_null(statement, column);
            return;
        }
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(statement, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // Keeps the first message, as later ones would mostly be consequences of it. The handle is
    // null when SQLite could not even allocate a connection.
    void fail() {
        if (m_error.isEmpty())
            m_error = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : u"no database"_s;
    }

    sqlite3 *m_handle = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
    QString m_error;
};

// Splits `total` in proportion to the weights; the parts add up to it exactly.
std::vector<int> apportion(std::vector<double> weights, qint64 total) {
    double sum = 0;
    for (double w : weights)
        sum += w;
    // With no weight at all the parts become equal, which also avoids dividing by zero. An empty
    // list skips the loop below and gives an empty result.
    if (sum <= 0) {
        std::fill(weights.begin(), weights.end(), 1.0);
        sum = double(weights.size());
    }
    std::vector<int> parts(weights.size());
    double running = 0;
    qint64 given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        // Rounds the running total instead of each part, so the rounding errors do not pile up:
        // weights 1, 1, 1 and a total of 10 give the marks 3, 6, 10 and the parts 3, 3, 4. The
        // last mark is the total itself, whatever the floating-point sum came to.
        const qint64 upTo = i + 1 == weights.size() ? total : qint64(total * (running / sum));
        parts[i] = int(upTo - given);
        given = upTo;
    }
    return parts;
}

// Mixes the ways a person types dates: 75% like 2001/09/03, 17.5% like 2001年9月3日 and 7.5% the year
// alone.
QString typedDate(Random &random, const QDate &date) {
    if (random.chance(0.75))
        return date.toString(u"yyyy/MM/dd"_s);
    if (random.chance(0.7))
        return date.toString(u"yyyy年M月d日"_s);
    return QString::number(date.year());
}

// The day counts from the first day of the span, starting at 0; the album is the table's id,
// starting at 1.
struct Listening {
    int day;
    int album;
    bool operator<(const Listening &other) const {
        return day != other.day ? day < other.day : album < other.album;
    }
};

// Genre and label are indexes into the lists of GeneratorTexts, and most albums of the artist take
// them over.
struct ArtistPlan {
    GeneratorTexts::Artist names;
    int genre;
    int label;
};

} // namespace

// Opening for reading and writing leaves the contents alone. The fsync covers the file's pages no
// matter which handle wrote them, so it works after the Writer has closed.
bool Generator::flushToDisk(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

QString Generator::periodKey(int year) {
    return QString::number(year).mid(1);
}

Generator::Result Generator::generate(const QString &path, const Options &options) {
    Result result;
    // Without albums there is nothing to attach tracks or listenings to, while zero of all three
    // is allowed and gives an empty collection.
    if (options.albums < 0 || options.tracks < 0 || options.listenings < 0 || options.years < 1 ||
        (options.albums == 0 && (options.tracks > 0 || options.listenings > 0))) {
        result.error = u"tracks and listenings need albums; years must be at least 1"_s;
        return result;
    }
    // Four-digit years, so every period key has its three digits.
    if (options.lastYear - options.years + 1 < 1000 || options.lastYear > 9999) {
        result.error = u"the listenings must fall in the years 1000 to 9999"_s;
        return result;
    }
    if (QFileInfo::exists(path)) {
        result.error = u"a file is already at %1"_s.arg(path);
        return result;
    }
    // The sibling name keeps the final rename within one folder, and a leftover of an interrupted
    // run is cleared first.
    const QString partial = path + u".generating"_s;
    QFile::remove(partial);
    if (!Schema::createDatabaseFile(partial, &result.error))
        return result;

    Random random(options.seed);
    // The span counts both end days: the 30 years up to 2026 start on 1997-01-01 and have 10957
    // days.
    const QDate first(options.lastYear - options.years + 1, 1, 1);
    const int span = int(first.daysTo(QDate(options.lastYear, 12, 31))) + 1;
    const QStringList &genres = GeneratorTexts::genres();
    const QStringList &labels = GeneratorTexts::labels();

    // Artists: a few with many albums, most with one or two.
    std::vector<ArtistPlan> artists(size_t(qMax(1, options.albums / 5)));
    // The skew favours the front of both lists. The braces fix the order of the three draws from
    // left to right.
    for (ArtistPlan &a : artists)
        a = {GeneratorTexts::artist(random), random.skewed(int(genres.size()), 3.5),
             random.skewed(int(labels.size()), 1.8)};

    // How many tracks and listenings each album has.
    std::vector<double> trackWeights(size_t(options.albums)), playWeights(size_t(options.albums));
    // These are relative weights that apportion() scales to the wanted totals. About 5% of the
    // albums are large, at 30 to 59, and the others fall between 2 and 26, mostly near 14. For the
    // listenings a draw of 0.875 gives 0.125 to the power -1/1.5, a weight of 4.
    for (int i = 0; i < options.albums; ++i) {
        trackWeights[i] = random.chance(0.05)
                              ? 30 + random.below(30)
                              : 2 + 8 * (random.unit() + random.unit() + random.unit());
        // A third never played again; the rest with a long tail of favourites.
        playWeights[i] =
            random.chance(0.3) ? 0.0 : qMin(200.0, std::pow(1.0 - random.unit(), -1.0 / 1.5));
    }
    const int heavy = options.albums / 2;
    const int heavyCount =
        options.albums > 1 ? qMin(options.heavyListenings, options.listenings / 2) : 0;
    // The much-played album leaves the sharing and gets its count added afterwards, so the sum
    // stays at options.listenings. A sole album has no heavyCount, and apportion() hands it
    // everything through its equal shares.
    if (options.albums > 0)
        playWeights[heavy] = 0;
    std::vector<int> tracks = apportion(trackWeights, options.tracks);
    std::vector<int> plays = apportion(playWeights, options.listenings - heavyCount);
    if (options.albums > 0)
        plays[heavy] += heavyCount;

    {
        // The enclosing block closes this connection before the file is flushed and renamed.
        Writer db(partial);
        db.exec("BEGIN");
        sqlite3_stmt *album = db.prepare(
            "INSERT INTO 音楽コレクション (タイトル, ｱｰﾃｨｽﾄﾒｲ, アーティスト名, ジャンル, レーベル, "
            "リリース日, 収録メディア, 収録曲数, 購入日, 購入価格, 備考) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        sqlite3_stmt *track = db.prepare(
            "INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲, コメント) VALUES (?, ?, ?, ?)");
        // Collected in memory because they arise album by album but are inserted in order of date.
        std::vector<Listening> listenings;
        listenings.reserve(size_t(options.listenings));
        // Using i + 1 as the album id relies on the empty table numbering its rows from 1 in the
        // order of insertion.
        for (int i = 0; i < options.albums && db.ok(); ++i) {
            const ArtistPlan &a = artists[size_t(random.skewed(int(artists.size()), 1.6))];
            // Bought on some day of the span (the much-played album early), then
            // played most in the months after.
            const int bought = i == heavy ? random.below(qMax(1, span / 20)) : random.below(span);
            const QDate purchase = first.addDays(bought);
            // The power leans towards recent years: a draw of 0.5 gives 2004, cut back to 2001 for
            // an album bought in 2001.
            const int released =
                qMin(purchase.year(), 1960 + int(67 * std::pow(random.unit(), 0.6)));
            // Days stop at 28 so that the date is valid in any month.
            QDate release(released, 1 + random.below(12), 1 + random.below(28));
            // Can happen when both fall in the same year; the release is then moved to between 0
            // and 59 days before the purchase.
            if (release > purchase)
                release = purchase.addDays(-random.below(60));
            const QString genre = random.chance(0.85) ? genres.at(a.genre) : random.pick(genres);
            const QString label = random.chance(0.7) ? labels.at(a.label) : random.pick(labels);
            const QString reading = random.chance(0.95) ? a.names.reading : QString();
            db.insert(album, GeneratorTexts::albumTitle(random), reading, a.names.name, genre,
                      label, typedDate(random, release), GeneratorTexts::medium(random),
                      QString::number(tracks[i]), typedDate(random, purchase),
                      GeneratorTexts::price(random), GeneratorTexts::albumRemarks(random));
            for (int t = 1; t <= tracks[i]; ++t)
                db.insert(track, qint64(i + 1), QString::number(t),
                          GeneratorTexts::trackTitle(random), GeneratorTexts::trackComment(random));
            for (int p = 0; p < plays[i]; ++p) {
                // Squaring crowds the listenings towards the purchase: bought on day 957 of 10957,
                // a draw of 0.5 lands a quarter of the way on, at day 3457.
                const double later = random.unit();
                listenings.push_back({bought + int((span - bought) * later * later), i + 1});
            }
        }

        // Logged day by day, as the owner would.
        std::sort(listenings.begin(), listenings.end());
        sqlite3_stmt *listening =
            db.prepare("INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES (?, ?, ?, ?)");
        for (const Listening &l : listenings) {
            if (!db.ok())
                break;
            const QDate day = first.addDays(l.day);
            db.insert(listening, day.toString(Qt::ISODate), qint64(l.album), periodKey(day.year()),
                      GeneratorTexts::listeningMemo(random));
        }
        // The second insert sums the rows of the first, so their order matters. Three listenings
        // in 2025 and two in 2026 give the rows 025 = 3, 026 = 2 and 総合 = 5; an album without
        // listenings gets no row.
        db.exec("INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) "
                "SELECT アルバムID, 日付ID, COUNT(*) FROM 視聴日 GROUP BY アルバムID, 日付ID "
                "ORDER BY アルバムID, 日付ID;"
                "INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) "
                "SELECT アルバムID, '総合', SUM(合計) FROM 視聴合計 GROUP BY アルバムID "
                "ORDER BY アルバムID;");
        result.totalsRows = db.scalar("SELECT COUNT(*) FROM 視聴合計");
        db.exec("COMMIT");
        // Read after the COMMIT so that its failure counts too, and before the Writer and its
        // message are gone.
        result.ok = db.ok();
        result.error = db.error();
    }
    if (result.ok && heavyCount > 0)
        result.heavyAlbum = heavy + 1;
    // On disk before anyone measures: else the first write to the file pays for
    // flushing all of it.
    if (result.ok && !flushToDisk(partial)) {
        result.ok = false;
        result.error = u"cannot flush %1"_s.arg(partial);
    }
    // Does not overwrite, so a file that appeared at the path during the run is kept and the run
    // fails.
    if (result.ok && !QFile::rename(partial, path)) {
        result.ok = false;
        result.error = u"cannot write %1"_s.arg(path);
    }
    if (!result.ok)
        QFile::remove(partial);
    return result;
}
