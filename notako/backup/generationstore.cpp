/*
 * Stores a database as manifests that point into shared packs of hashed pages, and reads it back.
 * keep() takes the exclusive lock, clears leftovers, lets writeGeneration() add the pages that no
 * pack holds and then the manifest, and prunes at the end. On the way back, list() decodes the
 * manifests, while isIntact() and extract() follow each PageRef to its pack and compare the whole
 * with the manifest's checksum. The object holds only the folder's path, so what calls share lives
 * in the files themselves.
 */
#include "generationstore.h"

#include "durablefile.h"
#include "filelock.h"
#include "keeprule.h"
#include "packfile.h"
#include "sourcefile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace Backup {

namespace {

constexpr auto ManifestSuffix = ".gen";
// Fixed-width fields from year down to millisecond make names sort by time. list() also parses
// this format back when a manifest cannot be read.
constexpr auto NameFormat = "yyyy-MM-dd_HHmmss_zzz";
// A write waits this long for another program's write to end, then gives up.
constexpr int LockWaitMs = 30000;

// A null flag means that the caller cannot abandon the work.
bool abandoned(const std::atomic_bool *abandon) {
    return abandon && abandon->load();
}

// What extract() says of a generation that fails its checksums.
Db::Status damaged(const QString &message) {
    // A kind other than the Sql of Durable::fail() lets a caller tell a damaged generation from a
    // target that cannot be written.
    return Db::Status::failure(Db::Status::Kind::InvalidValue, message);
}

// The first page without what changes when only the file is opened and
// closed: the log's versions, the change counter and the writer's version.
QByteArray withoutCounters(QByteArray page) {
    for (const auto &[offset, length] : {std::pair{18, 2}, {24, 4}, {92, 8}}) {
        // A page too short to hold a field is left as it is.
        if (page.size() >= offset + length)
            page.replace(offset, length, QByteArray(length, '\0'));
    }
    return page;
}

Db::Status abandonedStatus() {
    return Durable::fail(u"the generation was abandoned"_s);
}

// A page's hash held as plain bytes: a file of a million albums has 670,000
// pages, and a QByteArray for each cost three times these 32 bytes.
using PageDigest = std::array<char, 32>;

PageDigest digestOf(const QByteArray &hash) {
    PageDigest digest{};
    // A hash shorter than 32 bytes leaves zeros at the end, and a longer one is cut.
    std::memcpy(digest.data(), hash.constData(), qMin(qsizetype(digest.size()), hash.size()));
    return digest;
}

// The first half of a hash finds a stored page: 128 bits, beyond any chance
// of two pages meeting, in half the memory of the whole.
struct PageKey {
    quint64 high = 0;
    quint64 low = 0;
    bool operator==(const PageKey &other) const { return high == other.high && low == other.low; }
};

// QHash finds this overload by the key's type; it must use the same two fields as operator==, so
// that equal keys hash alike.
size_t qHash(const PageKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.high, key.low);
}

PageKey keyOf(const PageDigest &digest) {
    PageKey key;
    // memcpy, because the digest's bytes need not be aligned for a quint64. The byte order of the
    // machine does not matter, as these keys live in memory only.
    std::memcpy(&key.high, digest.data(), sizeof key.high);
    std::memcpy(&key.low, digest.data() + sizeof key.high, sizeof key.low);
    return key;
}

} // namespace

GenerationStore::GenerationStore(QString folder)
    : m_folder(std::move(folder)) {}

QString GenerationStore::folderIn(const QString &backupDir) {
    return QDir(backupDir).filePath(u"Generations"_s);
}

QString GenerationStore::packPath(quint32 pack) const {
    // Pads the number to six digits, which packIds() expects: pack 7 is pack-000007.zpk.
    return QDir(m_folder).filePath(u"pack-%1.zpk"_s.arg(pack, 6, 10, QLatin1Char('0')));
}

QList<quint32> GenerationStore::packIds() const {
    // The glob below also lets through names such as pack-old.zpk; this pattern drops them, so
    // that toUInt() sees digits only.
    static const QRegularExpression name(u"^pack-(\\d{6})\\.zpk$"_s);
    QList<quint32> ids;
    for (const QString &file : QDir(m_folder).entryList({u"pack-*.zpk"_s}, QDir::Files)) {
        if (const QRegularExpressionMatch match = name.match(file); match.hasMatch())
            ids << match.captured(1).toUInt();
    }
    // writeGeneration() takes the last entry as the highest number.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<Generation> GenerationStore::list() const {
    QList<Generation> generations;
    const QDir dir(m_folder);
    const QStringList files =
        dir.entryList({u"*"_s + QLatin1String(ManifestSuffix)}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        Generation generation;
        generation.name = file.chopped(int(qstrlen(ManifestSuffix)));
        generation.path = dir.filePath(file);
        QFile manifestFile(generation.path);
        if (manifestFile.open(QIODevice::ReadOnly))
            generation.manifest = decodeManifest(manifestFile.readAll());
        // A damaged generation stays in the list, dated by its file name, so that callers can see
        // it; they must check readable() before using the manifest.
        generation.taken =
            generation.readable()
                ? QDateTime::fromMSecsSinceEpoch(generation.manifest->takenMsecsUtc).toLocalTime()
                : QDateTime::fromString(generation.name, QLatin1String(NameFormat));
        generations << generation;
    }
    // Sorts by the time taken and not by the name, which is local time and can repeat or run
    // backwards when the clocks change. Equal times keep their name order.
    std::stable_sort(generations.begin(), generations.end(),
                     [](const Generation &a, const Generation &b) { return a.taken > b.taken; });
    return generations;
}

std::unique_ptr<FileLock> GenerationStore::lockForReading() const {
    // Reading does not create the folder; without it there is nothing to lock.
    if (!QFileInfo(m_folder).isDir())
        return nullptr;
    // The same file that keep() locks exclusively. The shared lock lets several readers in at once
    // and makes a writer wait.
    auto lock = std::make_unique<FileLock>(QDir(m_folder).filePath(u"writing"_s));
    return lock->lock(false, LockWaitMs) ? std::move(lock) : nullptr;
}

std::optional<Generation> GenerationStore::newestIntact() const {
    // Shared by the whole loop: generations have most pages in common when little changed, and a
    // record found sound for one is not read again for the next.
    CheckedRecords checked;
    for (const Generation &generation : list()) {
        if (isIntact(generation, &checked))
            return generation;
    }
    return std::nullopt;
}

Db::Status GenerationStore::keep(const QString &databaseFile, const QDateTime &now,
                                 const std::atomic_bool *abandon, KeepResult *result) {
    KeepResult ignored;
    if (!result)
        result = &ignored;
    *result = {};
    if (!QDir().mkpath(m_folder))
        return Durable::fail(u"cannot make the folder %1"_s.arg(m_folder));
    // Not a QLockFile: one that a killed writer left could look held for as
    // long as its stale time, and a write may take longer than any such time.
    FileLock lock(QDir(m_folder).filePath(u"writing"_s));
    // A lock file that cannot even be made is a full disk or a read-only folder.
    if (!lock.isOpen())
        return Durable::fail(u"cannot make the lock file in %1"_s.arg(m_folder));
    // Readers holding the shared lock also count here, so a long check can end in Busy after 30
    // seconds.
    if (!lock.lock(true, LockWaitMs))
        return Db::Status::failure(Db::Status::Kind::Busy,
                                   u"another program writes the generations"_s);
    // Must run under the exclusive lock, or the unfinished files of another program's write could
    // be taken for leftovers. The source is passed along because it may lie in this folder.
    removeLeftovers(list(), databaseFile);
    Db::Status status = writeGeneration(databaseFile, now, abandon, result);
    // Also runs when the data was unchanged and nothing was written, since the keep rule depends
    // on the time as well.
    if (status)
        prune(now);
    return status;
}

Db::Status GenerationStore::writeGeneration(const QString &databaseFile, const QDateTime &now,
                                            const std::atomic_bool *abandon, KeepResult *result) {
    SourceFile source;
    if (Db::Status opened = source.open(databaseFile); !opened)
        return opened;
    // First the page hashes and the checksum: an unchanged database costs a
    // read and nothing is written.
    std::vector<PageDigest> hashes(source.pageCount());
    ContentChecksum checksum(source.pageSize(), source.fileSize());
    // A second checksum that differs only in the first page, whose counters are blanked. Merely
    // opening and closing the database changes contentChecksum but not this one, so this one
    // decides whether there is anything to keep.
    ContentChecksum sameData(source.pageSize(), source.fileSize());
    QByteArray page;
    for (quint64 index = 0; index < source.pageCount(); ++index) {
        if (abandoned(abandon))
            return abandonedStatus();
        if (Db::Status read = source.readPage(index, &page); !read)
            return read;
        const QByteArray hash = pageHash(page);
        hashes[index] = digestOf(hash);
        checksum.addPage(hash);
        sameData.addPage(index == 0 ? pageHash(withoutCounters(page)) : hash);
    }
    const QByteArray contentChecksum = checksum.result();
    const QByteArray dataChecksum = sameData.result();
    // Compares with the newest readable generation only, then stops. Data that returns to the
    // state of an older generation is therefore kept again, though its pages may already be
    // stored.
    for (const Generation &generation : list()) {
        if (generation.readable()) {
            if (generation.manifest->dataChecksum == dataChecksum)
                return Db::Status::success();
            break;
        }
    }

    // Pages that a pack already holds are shared; the others go into a new pack.
    QHash<PageKey, PageRef> stored;
    const QList<quint32> packs = packIds();
    for (quint32 pack : packs) {
        PackReader(packPath(pack)).scan([&](const QByteArray &hash, quint64 offset, quint64) {
            // When two packs hold the same page, the later insert replaces the earlier, so the
            // reference goes to the higher-numbered pack.
            stored.insert(keyOf(digestOf(hash)), PageRef{pack, offset});
        });
    }
    // One above the highest number, without filling gaps: packs 1 and 4 give 5.
    const quint32 newPack = packs.isEmpty() ? 1 : packs.last() + 1;
    PackWriter writer(packPath(newPack));
    Manifest manifest;
    manifest.takenMsecsUtc = now.toMSecsSinceEpoch();
    manifest.albums = source.albums();
    manifest.listenings = source.listenings();
    manifest.pageSize = source.pageSize();
    manifest.fileSize = source.fileSize();
    manifest.contentChecksum = contentChecksum;
    manifest.dataChecksum = dataChecksum;
    manifest.pages.reserve(hashes.size());
    for (quint64 index = 0; index < hashes.size(); ++index) {
        if (abandoned(abandon))
            return abandonedStatus();
        const PageKey key = keyOf(hashes[index]);
        // Holds the pages of the older packs and those added in this loop, so a page that occurs
        // twice in the database is written once.
        auto found = stored.constFind(key);
        if (found == stored.constEnd()) {
            PageRef ref{newPack, 0};
            if (Db::Status read = source.readPage(index, &page); !read)
                return read;
            const QByteArray hash = pageHash(page);
            // The pages are read twice, once to hash and once to store. A page changed in between
            // would no longer fit the checksums computed in the first pass, so the write stops.
            if (digestOf(hash) != hashes[index])
                return Durable::fail(u"%1 changed while it was read"_s.arg(databaseFile));
            if (Db::Status appended = writer.append(hash, page, &ref.offset); !appended)
                return appended;
            // Inserting can move the table and invalidate the old iterator, so the new one is
            // taken from insert().
            found = stored.insert(key, ref);
        }
        manifest.pages.push_back(*found);
    }
    // The pack must be complete before the manifest below can refer to it.
    if (Db::Status finished = writer.finish(); !finished)
        return finished;

    QDateTime stamp = now.toLocalTime();
    QString name = stamp.toString(QLatin1String(NameFormat));
    // Two generations may fall on the same millisecond: if a name ending in _123 exists, _124 is
    // tried next. Only the name moves; the manifest keeps the time of `now`.
    while (QFileInfo::exists(QDir(m_folder).filePath(name + QLatin1String(ManifestSuffix)))) {
        stamp = stamp.addMSecs(1);
        name = stamp.toString(QLatin1String(NameFormat));
    }
    // The manifest comes last: until its rename the generation does not exist.
    if (Db::Status written =
            Durable::writeFile(QDir(m_folder).filePath(name + QLatin1String(ManifestSuffix)),
                               encodeManifest(manifest));
        !written)
        return written;
    result->written = true;
    result->name = name;
    return Db::Status::success();
}

bool GenerationStore::isIntact(const Generation &generation, CheckedRecords *checked) const {
    if (!generation.readable())
        return false;
    CheckedRecords own;
    if (!checked)
        checked = &own;
    const Manifest &manifest = *generation.manifest;
    ContentChecksum checksum(manifest.pageSize, manifest.fileSize);
    // Opens each pack once, at its first page. The pointers are shared ones because QHash needs
    // values that can be copied.
    QHash<quint32, std::shared_ptr<PackReader>> readers;
    QByteArray hash;
    QByteArray record;
    QByteArray page;
    for (const PageRef &ref : manifest.pages) {
        auto known = checked->constFind(ref);
        if (known == checked->constEnd()) {
            auto &reader = readers[ref.pack];
            if (!reader)
                reader = std::make_shared<PackReader>(packPath(ref.pack));
            if (!reader->readRecord(ref.offset, &hash, &record) || !pageOfRecord(record, &page))
                return false;
            // Only a record that was read and unpacked gets here, so a failure is never cached as
            // sound.
            known = checked->insert(ref, hash);
        }
        checksum.addPage(*known);
    }
    return checksum.result() == manifest.contentChecksum;
}

Db::Status GenerationStore::extract(const Generation &generation, const QString &target) const {
    if (!generation.readable())
        return damaged(u"the generation %1 is damaged"_s.arg(generation.name));
    const Manifest &manifest = *generation.manifest;
    QFile file(target);
    // The target is emptied before any page is checked, so after a failing status its contents
    // must not be used.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Durable::fail(u"cannot write %1: %2"_s.arg(target, file.errorString()));
    ContentChecksum checksum(manifest.pageSize, manifest.fileSize);
    QHash<quint32, std::shared_ptr<PackReader>> readers;
    QByteArray hash;
    QByteArray page;
    quint64 written = 0;
    for (const PageRef &ref : manifest.pages) {
        auto &reader = readers[ref.pack];
        if (!reader)
            reader = std::make_shared<PackReader>(packPath(ref.pack));
        // Any failure to read a page counts as damage to the generation, while a failed write to
        // the target stays a disk error.
        if (Db::Status read = reader->readPage(ref.offset, &hash, &page); !read)
            return damaged(read.message());
        checksum.addPage(hash);
        if (file.write(page) != page.size())
            return Durable::fail(u"cannot write %1: %2"_s.arg(target, file.errorString()));
        written += quint64(page.size());
    }
    // Sound pages alone are not enough: the size and the checksum over all of them must also match
    // what the manifest recorded.
    if (written != manifest.fileSize || checksum.result() != manifest.contentChecksum)
        return damaged(u"the generation %1 does not match its checksum"_s.arg(generation.name));
    return Durable::syncFile(file);
}

qint64 GenerationStore::diskUsage() const {
    qint64 total = 0;
    // Rounds each size up to whole blocks: 5000 bytes count as 8192, and an empty file, such as
    // the lock file, as 0.
    for (const QFileInfo &info : QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden))
        total += (info.size() + 4095) / 4096 * 4096;
    return total;
}

} // namespace Backup
