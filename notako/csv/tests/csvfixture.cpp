/*
 * Gives the tests direct SQL access to a database file and in-process exports and imports with a
 * Progress that has no terminal. exportTo() and importFrom() pass on the library's error text,
 * which is empty on success. A failed QCOMPARE or QVERIFY in a helper marks the test as failed but
 * by default returns from the helper alone, so the calling test goes on.
 */
#include "csvfixture.h"

#include "notako/csv/importer.h"
#include "notako/csv/progress.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// The tests pick files by position: 0 albums, 1 tracks, 2 listenings, 3 totals.
const QStringList Files = {u"音楽コレクション.csv"_s, u"収録曲.csv"_s, u"視聴日.csv"_s,
                           u"視聴合計.csv"_s};

void run(const QString &path, const QString &sql, const QVariantList &values) {
    sqlite3 *handle = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE,
                             nullptr),
             SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        if (value.isNull()) {
            sqlite3_bind_null(stmt, i + 1);
        } else if (value.typeId() == QMetaType::Int) {
            // Int is the one type bound as a number; a qlonglong or double would go in as text.
            sqlite3_bind_int64(stmt, i + 1, value.toInt());
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    // A statement that yields a row gives SQLITE_ROW here and fails the comparison, so queries
    // cannot go through run().
    QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
}

// Every row of every table with its storage types (quote() tells '' from
// NULL and 1 from '1'), and the album numbering.
QStringList dump(const QString &path) {
    QStringList rows;
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    const QStringList queries = {u"SELECT * FROM 音楽コレクション ORDER BY rowid"_s,
                                 u"SELECT * FROM 収録曲 ORDER BY rowid"_s,
                                 u"SELECT * FROM 視聴日 ORDER BY rowid"_s,
                                 u"SELECT * FROM 視聴合計 ORDER BY rowid"_s};
    for (const QString &query : queries) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(handle, query.toUtf8().constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                // The type number goes before the text, so a NULL becomes "5:" and an empty text
                // "3:", although both have no characters.
                values << QString::number(sqlite3_column_type(stmt, i)) + u':' +
                              QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
            }
            rows << values.join(u'|');
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return rows;
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    // A file that cannot be opened gives empty bytes as well, so callers cannot tell it from an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void append(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

QString exportTo(const QString &database, const QString &folder, CsvTool::ExportReport *report) {
    CsvTool::Progress quiet(nullptr);
    CsvTool::ExportReport ignored;
    return CsvTool::exportCollection(database, folder, {}, quiet, report ? report : &ignored);
}

QString importFrom(const QString &database, const QString &folder, bool keepOrphans) {
    CsvTool::Progress quiet(nullptr);
    CsvTool::ImportOptions options;
    options.keepOrphans = keepOrphans;
    CsvTool::ImportReport report;
    return CsvTool::importCollection(database, folder, options, quiet, &report);
}

void fillSmallCollection(const QString &database) {
    // The literal links below count on a fresh database, where these albums get the numbers 1 and
    // 2. The key '024' fits the year 2024, so the rows pass the value rules when no manifest is
    // there.
    const QString album = u"INSERT INTO 音楽コレクション (タイトル, アーティスト名, 備考) "
                          u"VALUES (?1, ?2, ?3)"_s;
    run(database, album, {u"一枚目"_s, u"歌手"_s, u"二行の\r\n備考"_s});
    run(database, album, {u"二枚目"_s, u"歌手"_s, QVariant()});
    run(database, u"INSERT INTO 収録曲 (アルバムID, 曲順, 収録曲) VALUES (1, '1', '序曲')"_s);
    run(database, u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('2024-05-01', 1, "
                  u"'024')"_s);
    run(database, u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (1, '総合', 1)"_s);
}

qint64 lineCount(const QString &path) {
    // Line breaks inside quoted values count too: the small collection's album file gives 4, for
    // the header, two lines of album 1 and one of album 2.
    return readAll(path).count('\n');
}

void forgetManifest(const QString &folder) {
    QVERIFY(QFile::remove(QDir(folder).filePath(u"manifest.json"_s)));
}

void insertAlbums(const QString &database, const QList<QVariantList> &albums) {
    // Values are bound by position, so each list needs all 11; a shorter one would leave the last
    // columns NULL.
    for (const QVariantList &values : albums)
        run(database,
            u"INSERT INTO 音楽コレクション (タイトル, ｱｰﾃｨｽﾄﾒｲ, アーティスト名, ジャンル, "
            u"レーベル, リリース日, 収録メディア, 収録曲数, 購入日, 購入価格, 備考) VALUES "
            u"(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"_s,
            values);
}
