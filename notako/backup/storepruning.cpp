// Removing what the store no longer needs: generations the keep rule lets go,
// packs no generation uses, and the room that pruned pages leave in packs.
#include "durablefile.h"
#include "generationstore.h"
#include "keeprule.h"
#include "packfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Backup {

namespace {

// A pack whose used records fill less than this share of it is rewritten, so
// pruned pages never take more than a fifth of the store.
constexpr double LeastUsedShare = 0.8;

// The records each pack's generations use: their offsets, in order, once each.
using UsedRecords = QHash<quint32, std::vector<quint64>>;

UsedRecords usedRecords(const QList<Generation> &generations) {
    UsedRecords used;
    for (const Generation &generation : generations) {
        if (!generation.readable())
            continue;
        std::vector<quint64> *offsets = nullptr;
        quint32 pack = 0;
        for (const PageRef &ref : generation.manifest->pages) {
            if (!offsets || ref.pack != pack) {
                pack = ref.pack;
                offsets = &used[pack];
            }
            offsets->push_back(ref.offset);
        }
    }
    for (std::vector<quint64> &offsets : used) {
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    }
    return used;
}

} // namespace

void GenerationStore::removeLeftovers(const QList<Generation> &generations,
                                      const QString &source) const {
    QDir dir(m_folder);
    const QString keep = QFileInfo(source).absoluteFilePath();
    // Also the copies a restore makes of the database it replaces.
    const QString partial = u"*"_s + QLatin1String(Durable::PartialSuffix);
    for (const QString &name :
         dir.entryList({partial, partial + u"-*"_s}, QDir::Files | QDir::Hidden)) {
        if (dir.absoluteFilePath(name) != keep)
            dir.remove(name);
    }
    const UsedRecords used = usedRecords(generations);
    for (quint32 pack : packIds()) {
        if (!used.contains(pack))
            QFile::remove(packPath(pack));
    }
    Durable::syncFolder(m_folder);
}

void GenerationStore::prune(const QDateTime &now) const {
    const QList<Generation> generations = list();
    QList<QDateTime> taken;
    for (const Generation &generation : generations) {
        if (generation.readable())
            taken << generation.taken;
    }
    const QList<bool> kept = KeepRule::survivors(taken, now);
    qsizetype readable = 0;
    for (const Generation &generation : generations) {
        // A damaged manifest is shown as damaged for as long as the rule
        // could keep any generation, and never counts as one of the day's.
        const bool keep =
            generation.readable()
                ? kept.at(readable++)
                : generation.taken.isValid() && generation.taken > now.addMonths(-KeepRule::Months);
        if (!keep)
            QFile::remove(generation.path);
    }
    Durable::syncFolder(m_folder);
    collectGarbage();
}

void GenerationStore::collectGarbage() const {
    const QList<Generation> generations = list();
    const UsedRecords used = usedRecords(generations);
    QList<quint32> rewritten;
    const QList<quint32> packs = packIds();
    for (quint32 pack : packs) {
        if (!used.contains(pack)) {
            QFile::remove(packPath(pack));
            continue;
        }
        PackReader reader(packPath(pack));
        const std::vector<quint64> &records = used.value(pack);
        quint64 usedBytes = 0;
        reader.scan([&](const QByteArray &, quint64 offset, quint64 size) {
            if (std::binary_search(records.begin(), records.end(), offset))
                usedBytes += size;
        });
        if (double(usedBytes) < LeastUsedShare * double(reader.size()))
            rewritten << pack;
    }
    Durable::syncFolder(m_folder);
    if (rewritten.isEmpty())
        return;

    // The used records of the emptiest packs move into one new pack; each
    // generation that uses them is rewritten to point there, and only then
    // the old packs go. A kill in between leaves both, and both are whole.
    PackWriter writer(packPath(packs.last() + 1));
    QHash<PageRef, PageRef> moved;
    for (quint32 pack : rewritten) {
        PackReader reader(packPath(pack));
        for (quint64 offset : used.value(pack)) {
            QByteArray hash;
            QByteArray bytes;
            PageRef to{packs.last() + 1, 0};
            if (!reader.readRecord(offset, &hash, &bytes) ||
                !writer.appendRecord(bytes, &to.offset))
                return;
            moved.insert(PageRef{pack, offset}, to);
        }
    }
    if (!writer.finish())
        return;
    for (const Generation &generation : generations) {
        if (!generation.readable())
            continue;
        Manifest manifest = *generation.manifest;
        bool changed = false;
        for (PageRef &ref : manifest.pages) {
            if (auto to = moved.constFind(ref); to != moved.constEnd()) {
                ref = *to;
                changed = true;
            }
        }
        if (changed && !Durable::writeFile(generation.path, encodeManifest(manifest)))
            return;
    }
    for (quint32 pack : rewritten)
        QFile::remove(packPath(pack));
    Durable::syncFolder(m_folder);
}

} // namespace Backup
