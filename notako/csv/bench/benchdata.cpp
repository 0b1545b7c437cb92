// Writes a collection for the export and import figures: notako_csv_benchdata
// PATH ALBUMS TRACKS LISTENINGS. Plain, repeatable values with some Japanese
// text, commas and quotes, so the files are quoted the way real ones are.
#include "notako/core/schema.h"

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {
// SQLITE_DONE passes because run() checks the result of a step. Exiting here leaves the
// transaction uncommitted, so none of the rows are kept.
void check(int rc, sqlite3 *handle) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "notako_csv_benchdata: %s\n", sqlite3_errmsg(handle));
        std::exit(1);
    }
}

// The caller owns the statement and has to finalize it before the handle is closed.
sqlite3_stmt *prepare(sqlite3 *handle, const char *sql) {
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr), handle);
    return stmt;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because most callers pass
// temporaries. An empty string is stored as an empty text, not as null.
void text(sqlite3_stmt *stmt, int position, const std::string &value) {
    sqlite3_bind_text(stmt, position, value.data(), int(value.size()), SQLITE_TRANSIENT);
}

// Resetting makes the statement ready for the next row but keeps its bindings, so each loop binds
// every parameter again.
void run(sqlite3 *handle, sqlite3_stmt *stmt) {
    check(sqlite3_step(stmt), handle);
    sqlite3_reset(stmt);
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: notako_csv_benchdata PATH ALBUMS TRACKS LISTENINGS\n");
        return 2;
    }
    const long albums = std::atol(argv[2]), tracks = std::atol(argv[3]),
               listenings = std::atol(argv[4]);
    QString error;
    // Refuses a path that already exists, so each run needs a new one.
    if (!Schema::createDatabaseFile(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "notako_csv_benchdata: %s\n", qPrintable(error));
        return 1;
    }
    sqlite3 *handle = nullptr;
    check(sqlite3_open(argv[1], &handle), handle);
    // One transaction for all rows spares a commit to disk per row.
    check(sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr), handle);

    static const char *const genres[] = {"ジャズ", "ロック", "クラシック", "J-POP", "演歌"};
    // No column list, so the values follow the schema's column order. The leading NULL lets SQLite
    // assign the number.
    sqlite3_stmt *album = prepare(handle, "INSERT INTO 音楽コレクション VALUES "
                                          "(NULL, ?1, ?2, ?3, ?4, ?5, ?6, 'CD', ?7, ?8, ?9, ?10)");
    for (long i = 1; i <= albums; ++i) {
        const std::string n = std::to_string(i);
        text(album, 1, "アルバム " + n);
        text(album, 2, "ｱｰﾃｨｽﾄ" + std::to_string(i % 5000));
        text(album, 3, "アーティスト " + std::to_string(i % 5000));
        text(album, 4, genres[i % 5]);
        text(album, 5, "レーベル, " + std::to_string(i % 300));
        text(album, 6, std::to_string(1960 + i % 60) + "/04/01");
        text(album, 7, "12");
        // 1 + i % 9 stays within 1 to 9, so the day always has two digits after the "0".
        text(album, 8, "2020/05/0" + std::to_string(1 + i % 9));
        text(album, 9, "¥" + std::to_string(1500 + i % 2000));
        // Every tenth album gets a remark with a line break and quotes, the hardest case for a CSV
        // field; the others get an empty text.
        text(album, 10, i % 10 ? std::string() : "帯付き。\r\n\"初回盤\"");
        run(handle, album);
    }
    sqlite3_stmt *track = prepare(handle, "INSERT INTO 収録曲 VALUES (NULL, ?1, ?2, ?3, ?4)");
    for (long i = 0; i < tracks; ++i) {
        // Tracks go round the albums in turn: with 100 albums, track 250 goes to album 51 as its
        // number 3.
        sqlite3_bind_int64(track, 1, 1 + i % albums);
        text(track, 2, std::to_string(1 + i / albums));
        text(track, 3, "曲 " + std::to_string(i));
        text(track, 4, i % 7 ? "---" : "ライブ, 別テイク");
        run(handle, track);
    }
    sqlite3_stmt *date = prepare(handle, "INSERT INTO 視聴日 VALUES (NULL, ?1, ?2, ?3, NULL)");
    for (long i = 0; i < listenings; ++i) {
        // Days stop at 28, so every month has them.
        const int year = 2000 + int(i % 25), month = 1 + int(i % 12), day = 1 + int(i % 28);
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
        text(date, 1, iso);
        // The multiplier scatters neighbouring listenings: with 100 albums, i = 0, 1, 2 go to
        // albums 1, 20 and 39.
        sqlite3_bind_int64(date, 2, 1 + (i * 7919) % albums);
        text(date, 3, std::string(iso + 1, 3)); // the period key: 2024 gives 024
        run(handle, date);
    }
    // One overall total per album that was listened to.
    check(sqlite3_exec(handle,
                       "INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) SELECT アルバムID, '総合', "
                       "count(*) FROM 視聴日 GROUP BY アルバムID",
                       nullptr, nullptr, nullptr),
          handle);
    for (sqlite3_stmt *stmt : {album, track, date})
        sqlite3_finalize(stmt);
    check(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr), handle);
    sqlite3_close(handle);
    return 0;
}
