/*
 * Recounts the listening totals of albums one by one and keeps a list of those that failed in a
 * text file beside the database. UpdateTotalsOf merges that list with the caller's albums, tries
 * each and writes back only the failures; RecountRemembered runs the same path with no new albums.
 * The file exists only while something is waiting, so its absence is the quick answer that nothing
 * needs doing.
 */
#include "totalsupkeep.h"

#include "listeningtotals.h"

#include "notako/core/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// A file that is missing or cannot be opened counts as an empty list. Lines that are not positive
// numbers are skipped, and the set drops duplicates.
std::set<qint64> readRemembered(const QString &path) {
    std::set<qint64> albums;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return albums;
    while (!file.atEnd()) {
        bool number = false;
        const qint64 album = file.readLine().trimmed().toLongLong(&number);
        if (number && album > 0)
            albums.insert(album);
    }
    return albums;
}

// Written whole and flushed, or the old list stays.
bool writeRemembered(const QString &path, const std::set<qint64> &albums) {
    // Nothing left to remember means no file; one that is already gone is a success.
    if (albums.empty())
        return !QFile::exists(path) || QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 album : albums)
        file.write(QByteArray::number(album) + '\n');
    // The single writes go unchecked because commit() fails if any of them did, and the old file
    // then stays.
    return file.commit();
}

} // namespace

QString Listening::rememberedPath(const QString &databasePath) {
    const QFileInfo database(databasePath);
    // Only the last suffix is replaced: "a.b.db" gives "a.b.recount".
    return database.dir().filePath(database.completeBaseName() + u".recount"_s);
}

Listening::UpkeepOutcome Listening::UpdateTotalsOf(const QString &databasePath,
                                                   const QList<qint64> &albums) {
    const QString path = rememberedPath(databasePath);
    const std::set<qint64> remembered = readRemembered(path);
    std::set<qint64> wanted = remembered;
    for (qint64 album : albums)
        if (album > 0)
            wanted.insert(album);

    UpkeepOutcome outcome;
    std::set<qint64> failed;
    auto connection = Db::Connection::open(databasePath, &outcome.status);
    for (qint64 album : wanted) {
        // Once another program's lock has made one wait in vain, the others
        // would only wait as long: they are remembered untried.
        const bool untried = !connection || outcome.status.kind() == Db::Status::Kind::Busy;
        Db::Status status = untried ? outcome.status : UpdateListeningTotals(*connection, album);
        if (!status) {
            failed.insert(album);
            outcome.failed << album;
            if (outcome.status)
                outcome.status = status;
        }
    }
    // With 3 remembered and 5 passed in, if 3 succeeds and 5 fails, the list changes from {3} to
    // {5} and is rewritten. An unchanged list is already on disk, so remembered stays true.
    if (failed != remembered)
        outcome.remembered = writeRemembered(path, failed);
    return outcome;
}

Listening::UpkeepOutcome Listening::RecountRemembered(const QString &databasePath) {
    if (!QFile::exists(rememberedPath(databasePath)))
        return {};
    return UpdateTotalsOf(databasePath, {});
}

QString Listening::upkeepFailedMessage(const UpkeepOutcome &outcome) {
    const QString later =
        outcome.remembered
            ? u"次の起動時、視聴日登録を閉じる時、視聴ランキングを開く時に数え直します。"_s
            : u"数え直しの予定も保存出来なかったので、視聴合計が視聴日と合わない"_s
              u"ままの場合があります。"_s;
    return u"視聴合計を更新出来ませんでした。"_s + u"\r\n"_s + outcome.status.message() +
           u"\r\n"_s + later;
}
