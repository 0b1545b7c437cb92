/*
 * Makes test databases through SQLite directly, has DatabaseFile copy them, and reads a store's
 * output back as SHA-256 hashes and file names. A failed check in a void helper returns from that
 * helper only: the test is marked as failed but goes on. The copying and hashing helpers report
 * failure as an empty result, which the caller has to check.
 */
#include "storefixture.h"

#include "notako/core/databasefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Runs one statement that gives no rows; a SELECT that finds a row stops at SQLITE_ROW and fails
// the last check.
void run(const QString &database, const QString &sql, const QVariantList &values = {}) {
    sqlite3 *handle = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(database).constData(), &handle) == SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    QVERIFY2(sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) ==
                 SQLITE_OK,
             sqlite3_errmsg(handle));
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = values.at(i).toString().toUtf8();
        // Parameters count from 1. SQLITE_TRANSIENT has SQLite copy the text, because `text` is
        // gone before the statement is stepped.
        sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    QCOMPARE(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}

// `bytes` has to be a multiple of 8, as only whole 32-bit words are filled: 64 gives 32 raw bytes,
// eight words, and 64 hex digits.
QString randomText(int bytes) {
    QByteArray raw(bytes / 2, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    return QString::fromLatin1(raw.toHex());
}

} // namespace

void StoreFixture::addAlbums(const QString &database, int albums, int remarkBytes) {
    QString values;
    QStringList sql{u"BEGIN"_s};
    for (int i = 0; i < albums; ++i) {
        sql << u"INSERT INTO 音楽コレクション (タイトル, アーティスト名, 備考) VALUES "
               u"('アルバム%1', "
               u"'アーティスト%2', '%3')"_s.arg(i)
                   .arg(i % 97)
                   .arg(randomText(remarkBytes));
        // last_insert_rowid() is the album inserted just before, so the two inserts must stay
        // together. The days cycle from 01 to 28.
        sql << u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('2026-01-%1', "
               u"last_insert_rowid(), '026')"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    }
    sql << u"COMMIT"_s;
    sqlite3 *handle = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(database).constData(), &handle) == SQLITE_OK);
    QVERIFY2(sqlite3_exec(handle, sql.join(u';').toUtf8().constData(), nullptr, nullptr, nullptr) ==
                 SQLITE_OK,
             sqlite3_errmsg(handle));
    sqlite3_close(handle);
}

void StoreFixture::editADay(const QString &database, int day) {
    run(database, u"INSERT INTO 音楽コレクション (タイトル, 備考) VALUES (?1, ?2)"_s,
        {u"その日のアルバム%1"_s.arg(day), randomText(64)});
    // Day 1 changes album 38. As 37 and 200 share no factor, 200 days in a row change 200
    // different albums.
    run(database, u"UPDATE 音楽コレクション SET 備考 = ?1 WHERE アルバムID = ?2"_s,
        {randomText(64), 1 + (day * 37) % 200});
    run(database,
        u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES ('2026-02-01', ?1, '026')"_s,
        {1 + (day * 11) % 200});
}

QString StoreFixture::checkedCopy(const QString &database, const QString &copy) {
    QFile::remove(copy);
    const Db::Status status = DatabaseFile::backup(database, copy);
    return status ? copy : QString();
}

QByteArray StoreFixture::fileHash(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QByteArray StoreFixture::extractedHash(const Backup::GenerationStore &store,
                                       const Backup::Generation &generation,
                                       const QString &scratch) {
    // A file from an earlier extraction must not be hashed as this one's.
    QFile::remove(scratch);
    if (!store.extract(generation, scratch))
        return {};
    return fileHash(scratch);
}

QStringList StoreFixture::leftovers(const Backup::GenerationStore &store) {
    QSet<QString> used;
    for (const Backup::Generation &generation : store.list()) {
        if (!generation.readable())
            continue;
        // Pack 7 gives pack-000007.zpk; the padding must match the names on disk, or used packs
        // would count as leftovers.
        for (const Backup::PageRef &ref : generation.manifest->pages)
            used.insert(u"pack-%1.zpk"_s.arg(ref.pack, 6, 10, QLatin1Char('0')));
    }
    QStringList found;
    const QDir dir(store.folder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const bool unusedPack = name.startsWith(u"pack-"_s) && !used.contains(name);
        if (name.contains(u".partial"_s) || unusedPack)
            found << name;
    }
    return found;
}
