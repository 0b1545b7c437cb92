// notako_generationbench DIR [--albums N] [--days N]: a year of daily starts
// on a collector's collection, each with a day's usual edits, the start-up's
// copy and its generation; prints the size and time of the generations
// (the figures in docs/benchmarks.md).
#include "generator.h"

#include "notako/backup/generationstore.h"
#include "notako/core/databasefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Holds one connection for the whole run, so the daily edits go through it while the copies are
// made beside it. An SQL text that does not compile ends the program.
class Editor {
public:
    // With the timeout a statement waits up to five seconds for a lock held by another connection
    // instead of failing at once.
    explicit Editor(const QString &path) {
        sqlite3_open(QFile::encodeName(path).constData(), &m_handle);
        sqlite3_busy_timeout(m_handle, 5000);
    }
    ~Editor() { sqlite3_close(m_handle); }
    // Compiles, binds, runs and finalizes the statement within the call, so nothing stays open
    // between two edits. The first value goes to ?1, the second to ?2 and so on.
    void run(const QString &sql, const QVariantList &values = {}) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(m_handle));
        for (int i = 0; i < values.size(); ++i) {
            // Strings are bound as text and everything else as a 64-bit integer, so a caller must
            // not pass a fraction or a date object.
            if (values.at(i).typeId() == QMetaType::QString) {
                const QByteArray text = values.at(i).toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because text is gone
                // before the statement is stepped.
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(statement, i + 1, values.at(i).toLongLong());
            }
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_finalize(statement);
    }
    // Gives the row id of this connection's latest insert, so it must be read before the next
    // insert replaces it.
    qint64 lastAlbum() { return sqlite3_last_insert_rowid(m_handle); }

private:
    sqlite3 *m_handle = nullptr;
};

// A day of a collector's use: three listenings with their totals, a new
// album with its tracks every other day, an album corrected every third day,
// one deleted a month.
void useForADay(Editor &db, int day, int albums, QRandomGenerator &random) {
    const QDate date = QDate(2026, 1, 1).addDays(day);
    // Takes the write lock at the start and puts the whole day into one transaction, so a copy
    // sees either none or all of the day's edits.
    db.run(u"BEGIN IMMEDIATE"_s);
    for (int listening = 0; listening < 3; ++listening) {
        const qint64 album = 1 + random.bounded(albums);
        db.run(u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID, メモ) VALUES (?1, ?2, '026', ?3)"_s,
               {date.toString(Qt::ISODate), album, u"よかった"_s});
        for (const QString &period : {u"026"_s, u"総合"_s}) {
            // The update must come before the insert. Where no row exists it changes nothing and
            // the insert adds one with a total of 1; where a row holds 4 it becomes 5 and NOT
            // EXISTS keeps the insert out. The other way round, a new row would be counted twice.
            db.run(u"UPDATE 視聴合計 SET 合計 = 合計 + 1 WHERE アルバムID = ?1 AND 日付ID = ?2"_s,
                   {album, period});
            db.run(u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) SELECT ?1, ?2, 1 WHERE NOT "
                   u"EXISTS (SELECT 1 FROM 視聴合計 WHERE アルバムID = ?1 AND 日付ID = ?2)"_s,
                   {album, period});
        }
    }
    if (day % 2 == 0) {
        db.run(u"INSERT INTO 音楽コレクション (タイトル, ｱｰﾃｨｽﾄﾒｲ, アーティスト名, ジャンル, "
               u"レーベル, リリース日, 収録メディア, 収録曲数, 購入日, 購入価格) VALUES (?1, "
               u"'ｼﾝｼﾞﾝ', ?2, 'ロック', 'レーベル', '2026/01/01', 'CD', '12', ?3, '3000')"_s,
               {u"新しいアルバム %1"_s.arg(day), u"新人 %1"_s.arg(day % 17),
                date.toString(u"yyyy/MM/dd"_s)});
        // Kept in a variable because the track inserts below change what lastAlbum() gives.
        const qint64 album = db.lastAlbum();
        for (int track = 1; track <= 12; ++track)
            db.run(u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (?1, ?2, ?3)"_s,
                   {album, QString::number(track), u"曲 %1-%2"_s.arg(day).arg(track)});
    }
    if (day % 3 == 0)
        db.run(u"UPDATE 音楽コレクション SET 備考 = ?1 WHERE アルバムID = ?2"_s,
               {u"%1 に聴き直した"_s.arg(date.toString(Qt::ISODate)), 1 + random.bounded(albums)});
    // True on days 29, 59, 89 and so on, which makes 12 deletions in 365 days.
    if (day % 30 == 29)
        db.run(u"DELETE FROM 音楽コレクション WHERE アルバムID = ?1"_s,
               {1 + random.bounded(albums)});
    db.run(u"COMMIT"_s);
}

double mib(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

// Plays the days through in one go: edit, copy the database, keep the copy as a generation dated
// that day. Afterwards it checks the generations, writes one out again and prints the figures.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(u"DIR"_s, u"a folder for the collection and its backups"_s);
    const QCommandLineOption albumsOption(u"albums"_s, u"albums"_s, u"N"_s, u"100000"_s);
    const QCommandLineOption daysOption(u"days"_s, u"daily starts"_s, u"N"_s, u"365"_s);
    parser.addOptions({albumsOption, daysOption});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QDir dir(parser.positionalArguments().at(0));
    const int albums = parser.value(albumsOption).toInt();
    const int days = parser.value(daysOption).toInt();
    const QString database = dir.filePath(u"ONBAKO.mdb"_s);
    // A collection already in the folder is used as it stands, with the edits of earlier runs in
    // it. The albums option then still sets the range of ids the edits draw from and the count
    // printed.
    if (!QFileInfo::exists(database)) {
        Generator::Options options;
        options.albums = albums;
        options.tracks = 12 * albums;
        options.listenings = 10 * albums;
        const Generator::Result made = Generator::generate(database, options);
        if (!made.ok)
            qFatal("%s", qPrintable(made.error));
    }
    const QString backupDir = dir.filePath(u"Back Up"_s);
    QDir().mkpath(backupDir);
    const QString backup = QDir(backupDir).filePath(u"ONBAKO.mdb"_s);
    Backup::GenerationStore store(Backup::GenerationStore::folderIn(backupDir));

    // Opened only after the collection has been made, since generate() refuses a path where a file
    // already lies.
    Editor editor(database);
    // The fixed seed makes the edits pick the same albums in each run with the same options.
    QRandomGenerator random(7);
    // Day 0 is kept out of this list, as the first generation is reported on its own and would
    // distort the daily figures.
    QList<qint64> dayMs;
    qint64 firstMs = 0;
    qint64 firstUsage = 0;
    qint64 largest = 0;
    for (int day = 0; day < days; ++day) {
        if (day > 0)
            useForADay(editor, day, albums, random);
        QElapsedTimer copyTimer;
        copyTimer.start();
        QString copy;
        // QFile::rename() does not replace an existing file, so yesterday's backup has to go
        // before the new copy can take its name.
        QFile::remove(backup);
        if (!DatabaseFile::copyToTemporary(database, backup, &copy) || !QFile::rename(copy, backup))
            qFatal("the start-up copy failed");
        // Started after the copy is in place, so ms covers store.keep() alone.
        QElapsedTimer timer;
        timer.start();
        // The store is given a made-up evening on consecutive dates instead of the clock's time,
        // which lets a year pass in one run.
        const QDateTime when(QDate(2026, 1, 1).addDays(day), QTime(20, 0));
        if (const Db::Status kept = store.keep(backup, when); !kept)
            qFatal("%s", qPrintable(kept.message()));
        // emplace_back() adds an entry and returns a reference to it, so the time lands either in
        // firstMs or in a new entry of dayMs.
        const qint64 ms = timer.elapsed();
        (day == 0 ? firstMs : dayMs.emplace_back()) = ms;
        if (day == 0)
            firstUsage = store.diskUsage();
        // Sampled after each day, because the usage at the end need not be the highest one
        // reached.
        largest = qMax(largest, store.diskUsage());
        if (day % 30 == 0)
            std::fprintf(stderr, "day %d: %lld ms, store %.1f MiB (edits and copy %lld ms)\n", day,
                         ms, mib(store.diskUsage()), copyTimer.elapsed() - ms);
    }
    // Sorting lets the report read the median from the middle and the slowest from the end. With
    // 364 entries the index is 182, the upper of the two middle values.
    std::sort(dayMs.begin(), dayMs.end());
    const qint64 size = QFileInfo(backup).size();
    const QList<Backup::Generation> generations = store.list();

    QElapsedTimer timer;
    timer.start();
    // One object is handed to all the isIntact() calls, so checkAllMs is the time of checking the
    // whole list in one pass.
    Backup::CheckedRecords checked;
    int intact = 0;
    for (const Backup::Generation &generation : generations)
        intact += store.isIntact(generation, &checked) ? 1 : 0;
    const qint64 checkAllMs = timer.elapsed();
    timer.restart();
    const QString out = dir.filePath(u"extracted.mdb"_s);
    QFile::remove(out);
    // The printed line calls this generation the oldest, which rests on list() giving the newest
    // first.
    const bool extracted = store.extract(generations.last(), out).ok();
    const qint64 extractMs = timer.elapsed();
    timer.restart();
    const bool sound = DatabaseFile::checkSound(out).ok();
    const qint64 soundMs = timer.elapsed();
    QFile::remove(out);

    std::printf("albums %d, database %.1f MiB, %d daily starts\n", albums, mib(size), days);
    std::printf("first generation: %lld ms, %.1f MiB on disk (%.0f%% of the file)\n", firstMs,
                mib(firstUsage), 100.0 * double(firstUsage) / double(size));
    // Empty when the run had a single daily start, and then there is no median to print.
    if (!dayMs.isEmpty())
        std::printf("a day's generation: median %lld ms, slowest %lld ms\n",
                    dayMs.at(dayMs.size() / 2), dayMs.last());
    // The store is given as a multiple of the latest backup's size: 300 MiB beside a 200 MiB file
    // prints as 1.50.
    std::printf("after the year: %lld generations (%d sound), %.1f MiB on disk = %.2f x the file "
                "(largest on the way %.2f x)\n",
                qint64(generations.size()), intact, mib(store.diskUsage()),
                double(store.diskUsage()) / double(size), double(largest) / double(size));
    std::printf("checking every generation: %lld ms; writing out the oldest: %lld ms (%s), its "
                "integrity check %lld ms (%s)\n",
                checkAllMs, extractMs, extracted ? "ok" : "FAILED", soundMs,
                sound ? "sound" : "NOT SOUND");
    return 0;
}
