/*
 * Checks the keep rule on plain lists of times, then drives GenerationStore with real databases:
 * changed, unchanged, abandoned, spoiled, littered with torn files, and kept daily for a year. The
 * store tests hash the checked copy when it is handed in and compare that with what the store
 * extracts later. survivingAfter joins the two halves, since the year's test uses it to predict
 * which generations the store still lists. Each test makes its own folders, so none depends on
 * another having run.
 */
#include "storefixture.h"

#include "notako/backup/keeprule.h"
#include "notako/backup/restore.h"
#include "notako/testkit/testappdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Backup::Generation;
using Backup::GenerationStore;

namespace {

// Without an offset the string is read as local time, like the times that `starts` builds.
QDateTime at(const QString &isoLocal) {
    return QDateTime::fromString(isoLocal, Qt::ISODate);
}

// Every day from `first` to `last`, at each of `hours`.
QList<QDateTime> starts(const QDate &first, const QDate &last, const QList<int> &hours) {
    QList<QDateTime> result;
    // Both ends count, so 1 to 10 December at three hours gives 30 times, oldest first.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        for (int hour : hours)
            result << QDateTime(day, QTime(hour, 0));
    }
    return result;
}

// As the store prunes: after each start, the rule runs over what survived.
QStringList survivingAfter(const QList<QDateTime> &startTimes, const QDateTime &now) {
    QList<QDateTime> kept;
    for (const QDateTime &start : startTimes) {
        kept << start;
        // The rule sees the time of this start as its present, not the final `now`. What it drops
        // here is gone for the later rounds, just as a removed generation is. The answer holds one
        // flag for each time, at the same index.
        const QList<bool> survives = Backup::KeepRule::survivors(kept, start);
        QList<QDateTime> next;
        for (int i = 0; i < kept.size(); ++i) {
            if (survives.at(i))
                next << kept.at(i);
        }
        kept = next;
    }
    // A last run at `now` lets go what has grown too old since the last start.
    const QList<bool> survives = Backup::KeepRule::survivors(kept, now);
    QStringList result;
    for (int i = 0; i < kept.size(); ++i) {
        if (survives.at(i))
            result << kept.at(i).toString(u"yyyy-MM-dd HH:mm"_s);
    }
    // In this format the order of the text is the order of time, so both sides of a comparison can
    // simply be sorted.
    result.sort();
    return result;
}

// The result has to match the format survivingAfter writes, such as "2026-12-31 20:00".
QStringList dailyAt20(const QStringList &dates) {
    QStringList result;
    for (const QString &date : dates)
        result << date + u" 20:00"_s;
    return result;
}

} // namespace

// Qt Test runs the private slots in the order they stand here. A slot named with _data fills the
// rows for the slot of the same name, which then runs once for each row. A failed check leaves the
// slot at once.
class TestGenerations : public QObject {
    Q_OBJECT
private slots:
    // The expected lists are worked out by hand. In the first row, 12-25 to 12-31 are the last
    // seven days, 12-06, 12-13, 12-20 and 12-27 are Sundays that end their weeks, and the
    // remaining dates are the month ends from January to November. A date that qualifies twice, as
    // 12-27 does, is listed once.
    void keepRule_data() {
        QTest::addColumn<QList<QDateTime>>("startTimes");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("kept");
        // 2026-12-31 is a Thursday; its week began on Monday 12-28.
        QTest::newRow("a year of daily starts")
            << starts(QDate(2026, 1, 1), QDate(2026, 12, 31), {20}) << at(u"2026-12-31T21:00"_s)
            << dailyAt20({u"2026-01-31"_s, u"2026-02-28"_s, u"2026-03-31"_s, u"2026-04-30"_s,
                          u"2026-05-31"_s, u"2026-06-30"_s, u"2026-07-31"_s, u"2026-08-31"_s,
                          u"2026-09-30"_s, u"2026-10-31"_s, u"2026-11-30"_s, u"2026-12-06"_s,
                          u"2026-12-13"_s, u"2026-12-20"_s, u"2026-12-25"_s, u"2026-12-26"_s,
                          u"2026-12-27"_s, u"2026-12-28"_s, u"2026-12-29"_s, u"2026-12-30"_s,
                          u"2026-12-31"_s});
        // The newest three are all of 12-10, so its 08:00 and 12:00 starts stay beside the 20:00
        // one. The six days before it keep just their 20:00 start.
        QTest::newRow("three starts a day: the day's newest, and the newest three")
            << starts(QDate(2026, 12, 1), QDate(2026, 12, 10), {8, 12, 20})
            << at(u"2026-12-10T21:00"_s)
            << (QStringList{u"2026-12-10 08:00"_s, u"2026-12-10 12:00"_s} +
                dailyAt20({u"2026-12-04"_s, u"2026-12-05"_s, u"2026-12-06"_s, u"2026-12-07"_s,
                           u"2026-12-08"_s, u"2026-12-09"_s, u"2026-12-10"_s}));
        // 06-29 ends no month and lies far back; it stays as the third newest, after 09-30 and
        // 06-30. July and August have no starts and so add nothing.
        QTest::newRow("three months without a start")
            << (starts(QDate(2026, 1, 1), QDate(2026, 6, 30), {20}) +
                starts(QDate(2026, 9, 30), QDate(2026, 9, 30), {20}))
            << at(u"2026-09-30T21:00"_s)
            << dailyAt20({u"2026-01-31"_s, u"2026-02-28"_s, u"2026-03-31"_s, u"2026-04-30"_s,
                          u"2026-05-31"_s, u"2026-06-29"_s, u"2026-06-30"_s, u"2026-09-30"_s});
        // Weeks run across the new year; 2027-01-05 is a Tuesday.
        QTest::newRow("across the new year")
            << starts(QDate(2026, 11, 1), QDate(2027, 1, 5), {20}) << at(u"2027-01-05T21:00"_s)
            << dailyAt20({u"2026-11-30"_s, u"2026-12-13"_s, u"2026-12-20"_s, u"2026-12-27"_s,
                          u"2026-12-30"_s, u"2026-12-31"_s, u"2027-01-01"_s, u"2027-01-02"_s,
                          u"2027-01-03"_s, u"2027-01-04"_s, u"2027-01-05"_s});
        // Nearly fifteen months after the last start no day, week or month reaches back that far,
        // yet the store must not end up empty.
        QTest::newRow("a year later, the newest three stay")
            << starts(QDate(2025, 3, 1), QDate(2025, 3, 10), {20}) << at(u"2026-06-01T09:00"_s)
            << dailyAt20({u"2025-03-08"_s, u"2025-03-09"_s, u"2025-03-10"_s});
    }
    void keepRule() {
        QFETCH(QList<QDateTime>, startTimes);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, kept);
        // survivingAfter returns its times sorted, and the rows are not all written in that order.
        kept.sort();
        QCOMPARE(survivingAfter(startTimes, now), kept);
    }

    // A generation gives back its file byte for byte; an unchanged database
    // adds none, and a changed one stores only the pages that changed.
    void keepsChangesOnly() {
        TestAppDir app;
        QTemporaryDir scratch;
        StoreFixture::addAlbums(app.databasePath(), 2000);
        const GenerationStore store(scratch.filePath(u"Generations"_s));
        // Writes go through one object and most checks through another on the same folder, so the
        // checks rest on what is on disk and not on what the writer remembers.
        GenerationStore writer = store;
        const QString copy =
            StoreFixture::checkedCopy(app.databasePath(), scratch.filePath(u"backup.mdb"_s));
        QVERIFY(!copy.isEmpty());
        GenerationStore::KeepResult kept;
        QVERIFY(writer.keep(copy, at(u"2026-12-01T20:00"_s), nullptr, &kept));
        QVERIFY(kept.written);
        // Taken now, because the second copy below overwrites this file.
        const QByteArray first = StoreFixture::fileHash(copy);
        const qint64 firstUsage = store.diskUsage();
        // The first generation has to hold every page, and still takes less room than the file.
        QVERIFY(firstUsage < QFileInfo(copy).size());

        // An unchanged file is a success too: keep() returns a good status, and only `written`
        // tells that no generation was added.
        QVERIFY(writer.keep(copy, at(u"2026-12-02T20:00"_s), nullptr, &kept));
        QVERIFY(!kept.written);
        QCOMPARE(store.list().size(), 1);

        StoreFixture::editADay(app.databasePath(), 1);
        QVERIFY(!StoreFixture::checkedCopy(app.databasePath(), copy).isEmpty());
        // The same time as the skipped write above, which must not have used up its name.
        QVERIFY(writer.keep(copy, at(u"2026-12-02T20:00"_s), nullptr, &kept));
        QVERIFY(kept.written);
        const QList<Generation> generations = store.list();
        QCOMPARE(generations.size(), 2);
        // The list begins with the newest; the name is the time down to the millisecond.
        QCOMPARE(generations.at(0).name, u"2026-12-02_200000_000"_s);
        // 2000 albums from addAlbums and one from editADay; the listenings add up the same way,
        // one for each album and one for the day.
        QCOMPARE(generations.at(0).manifest->albums, 2001);
        QCOMPARE(generations.at(0).manifest->listenings, 2001);
        QVERIFY(store.diskUsage() - firstUsage < firstUsage / 4);
        const QString out = scratch.filePath(u"out.mdb"_s);
        QCOMPARE(StoreFixture::extractedHash(store, generations.at(0), out),
                 StoreFixture::fileHash(copy));
        QCOMPARE(StoreFixture::extractedHash(store, generations.at(1), out), first);
        QVERIFY(store.isIntact(generations.at(0)));
        QVERIFY(store.isIntact(generations.at(1)));
    }

    // Asked to stop (the program ends meanwhile): no generation, nothing left.
    void anAbandonedWriteLeavesNothing() {
        StoreFixture::Trial trial;
        // The names bind by position, so they must follow the order of the fields in Trial.
        auto &[app, scratch, store, copy, out] = trial;
        StoreFixture::addAlbums(app.databasePath(), 300);
        QVERIFY(trial.takeCopy());
        // Set before the write begins, so the outcome does not depend on timing.
        const std::atomic_bool abandon{true};
        QVERIFY(!store.keep(copy, at(u"2026-12-01T20:00"_s), &abandon));
        QVERIFY(store.list().isEmpty());
        QCOMPARE(StoreFixture::leftovers(store), QStringList());
        QCOMPARE(QDir(store.folder()).entryList({u"pack-*"_s}, QDir::Files), QStringList());
    }

    // A spoiled store: the generation is damaged, is never restored, and the
    // database stays as it was.
    void damaged_data() {
        // `readable` tells where the damage shows. A spoiled pack leaves the manifest readable, so
        // listing alone does not reveal it and isIntact has to; a spoiled manifest already shows
        // in the list.
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<bool>("readable");
        QTest::newRow("a byte of a page") << u"pack byte"_s << true;
        QTest::newRow("a pack cut short") << u"pack cut"_s << true;
        QTest::newRow("a pack missing") << u"pack gone"_s << true;
        QTest::newRow("a byte of the manifest") << u"manifest byte"_s << false;
    }
    void damaged() {
        QFETCH(QString, spoil);
        QFETCH(bool, readable);
        TestAppDir app;
        StoreFixture::addAlbums(app.databasePath(), 500);
        const QString backupDir = app.filePath(u"Back Up"_s);
        QVERIFY(QDir().mkpath(backupDir));
        GenerationStore store(GenerationStore::folderIn(backupDir));
        const QString copy = StoreFixture::checkedCopy(app.databasePath(),
                                                       QDir(backupDir).filePath(u"ONBAKO.mdb"_s));
        QVERIFY(store.keep(copy, at(u"2026-12-01T20:00"_s)));
        // The database now has an album the generation lacks, so a restore that replaced it would
        // change the titles compared below.
        StoreFixture::editADay(app.databasePath(), 1);
        const QString before = app.column(u"SELECT タイトル FROM 音楽コレクション"_s);

        const QString pack = QDir(store.folder()).filePath(u"pack-000001.zpk"_s);
        const QString manifest = store.list().at(0).path;
        QFile file(spoil.startsWith(u"pack"_s) ? pack : manifest);
        if (spoil == u"pack gone"_s) {
            QVERIFY(file.remove());
        } else if (spoil == u"pack cut"_s) {
            QVERIFY(file.resize(file.size() / 2));
        } else {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 2));
            // peek() does not move the position, so putChar() overwrites the very byte that was
            // read. Flipping one bit makes sure that it differs.
            const char byte = file.peek(1).at(0);
            QVERIFY(file.putChar(char(byte ^ 0x40)));
            file.close();
        }
        // Listed again, as the earlier list was read before the damage.
        const Generation generation = store.list().at(0);
        QCOMPARE(generation.readable(), readable);
        QVERIFY(!store.isIntact(generation));
        QVERIFY(!store.newestIntact());
        const Backup::Restore::Result result = Backup::Restore::restore(
            app.databasePath(), backupDir, generation, at(u"2026-12-02T20:00"_s));
        QCOMPARE(result.outcome, Backup::Restore::Outcome::Damaged);
        QCOMPARE(app.column(u"SELECT タイトル FROM 音楽コレクション"_s), before);
        QVERIFY(!QFileInfo::exists(Backup::Restore::partialPath(app.databasePath())));
    }

    // What a killed write leaves is gone after the next one, and the older
    // generations are untouched by it.
    void removesLeftovers() {
        StoreFixture::Trial trial;
        auto &[app, scratch, store, copy, out] = trial;
        StoreFixture::addAlbums(app.databasePath(), 300);
        QVERIFY(trial.takeCopy());
        QVERIFY(store.keep(copy, at(u"2026-12-01T20:00"_s)));
        const QDir folder(store.folder());
        // In turn: a pack cut off while being written, a pack under its final name that no
        // manifest uses, an unfinished manifest, and the copy an interrupted restore leaves.
        for (const QString &name :
             {u"pack-000002.zpk.partial"_s, u"pack-000007.zpk"_s,
              u"2026-12-02_200000_000.gen.partial"_s, u"current.mdb.partial-Ab12Cd"_s}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("NTKPACK1 torn");
        }
        QCOMPARE(StoreFixture::leftovers(store).size(), 4);
        StoreFixture::editADay(app.databasePath(), 1);
        QVERIFY(!StoreFixture::checkedCopy(app.databasePath(), copy).isEmpty());
        QVERIFY(store.keep(copy, at(u"2026-12-02T20:00"_s)));
        QCOMPARE(StoreFixture::leftovers(store), QStringList());
        QCOMPARE(store.list().size(), 2);
        // Index 1 is the older generation, the one written before the torn files appeared.
        QVERIFY(store.isIntact(store.list().at(1)));
    }

    // A year of daily starts on a small collection: the rule's generations
    // survive, each gives back its day's file, and pruned pages do not pile up.
    void aYearOfStarts() {
        TestAppDir app;
        QTemporaryDir scratch;
        StoreFixture::addAlbums(app.databasePath(), 400);
        GenerationStore store(scratch.filePath(u"Generations"_s));
        const QString copy = scratch.filePath(u"backup.mdb"_s);
        QHash<QString, QByteArray> fileOfDay;
        const QList<QDateTime> days = starts(QDate(2026, 1, 1), QDate(2026, 12, 31), {20});
        qint64 largestUsage = 0;
        for (int day = 0; day < days.size(); ++day) {
            // The edit comes before the copy, so no day is skipped as unchanged, not even the
            // first.
            StoreFixture::editADay(app.databasePath(), day);
            QVERIFY(!StoreFixture::checkedCopy(app.databasePath(), copy).isEmpty());
            QVERIFY(store.keep(copy, days.at(day)));
            // One start a day makes the date enough as a key.
            fileOfDay.insert(days.at(day).toString(u"yyyy-MM-dd"_s), StoreFixture::fileHash(copy));
            largestUsage = qMax(largestUsage, store.diskUsage());
        }
        const QList<Generation> generations = store.list();
        QStringList names;
        for (const Generation &generation : generations)
            names << generation.taken.toString(u"yyyy-MM-dd HH:mm"_s);
        names.sort();
        // The store pruned after each write while the prediction prunes a plain list, so a
        // generation lost or kept wrongly at any start shows here.
        QCOMPARE(names, survivingAfter(days, days.last()));
        Backup::CheckedRecords checked;
        for (const Generation &generation : generations) {
            QVERIFY(store.isIntact(generation, &checked));
            QCOMPARE(StoreFixture::extractedHash(store, generation, scratch.filePath(u"out.mdb"_s)),
                     fileOfDay.value(generation.taken.toString(u"yyyy-MM-dd"_s)));
        }
        QCOMPARE(StoreFixture::leftovers(store), QStringList());
        // On so small a file a month of edits touches most pages, so the
        // generations share little (at 100,000 albums see docs/benchmarks.md);
        // without pruned pages collected the year would take some 20 times it.
        qInfo("store %lld bytes (largest %lld) for a database of %lld bytes", store.diskUsage(),
              largestUsage, QFileInfo(copy).size());
        // The bound is on the largest size seen after any day's write, not just the last, so
        // garbage that piles up and is collected later still counts.
        QVERIFY(largestUsage < 4 * QFileInfo(copy).size());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestGenerations)
#include "tst_generations.moc"
