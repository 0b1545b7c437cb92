// The generation writer as a real process: killed at moments spread over its
// work, and stopped by a full disk (a file-size limit in the child).
#include "storefixture.h"

#include "notako/backup/keeprule.h"
#include "notako/testkit/testappdir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <limits>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using Backup::Generation;
using Backup::GenerationStore;

namespace {

constexpr int Kills = 20;

// What a generation was when it was written: its time and its file.
using Written = QMap<QString, QByteArray>;

QProcess *startWriter(const QString &copy, const GenerationStore &store, const QDateTime &when,
                      qint64 fileSizeLimit = 0) {
    auto *writer = new QProcess;
    writer->setProgram(QStringLiteral(TEST_WRITER_PATH));
    writer->setArguments({copy, store.folder(), when.toString(Qt::ISODate)});
    if (fileSizeLimit > 0) {
        writer->setChildProcessModifier([fileSizeLimit] {
            // Past the limit a write fails as on a full disk, instead of a signal.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    writer->start();
    return writer;
}

int runWriter(const QString &copy, const GenerationStore &store, const QDateTime &when,
              qint64 fileSizeLimit = 0) {
    std::unique_ptr<QProcess> writer(startWriter(copy, store, when, fileSizeLimit));
    if (!writer->waitForFinished(60000))
        return -1;
    return writer->exitStatus() == QProcess::NormalExit ? writer->exitCode() : -1;
}

// Every generation listed is sound and holds the file it was written from.
void checkAll(const GenerationStore &store, const Written &written, const QString &scratch) {
    Backup::CheckedRecords checked;
    for (const Generation &generation : store.list()) {
        QVERIFY2(written.contains(generation.name), qPrintable(generation.name));
        QVERIFY2(store.isIntact(generation, &checked), qPrintable(generation.name));
        QCOMPARE(StoreFixture::extractedHash(store, generation, scratch),
                 written.value(generation.name));
    }
}

QStringList names(const GenerationStore &store) {
    QStringList result;
    for (const Generation &generation : store.list())
        result << generation.name;
    return result;
}

QString nameOf(const QDateTime &when) {
    return when.toString(u"yyyy-MM-dd_HHmmss_zzz"_s);
}

} // namespace

class TestProcesses : public QObject {
    Q_OBJECT
private slots:
    void killsWhileWriting() {
        StoreFixture::Trial trial;
        auto &[app, scratch, store, copy, out] = trial;
        StoreFixture::addAlbums(app.databasePath(), 3000, 1024);
        QDateTime when(QDate(2026, 3, 1), QTime(20, 0));
        QVERIFY(trial.takeCopy());
        Written written;
        QCOMPARE(runWriter(copy, store, when), 0);
        written.insert(nameOf(when), StoreFixture::fileHash(copy));
        // How long the write of a day takes, from the start of the process: the
        // quickest of three, so that a busy moment does not set the kills late.
        qint64 fullRunMs = std::numeric_limits<qint64>::max();
        for (int day = 0; day < 3; ++day) {
            when = when.addDays(1);
            StoreFixture::addAlbums(app.databasePath(), 150, 1024);
            QVERIFY(trial.takeCopy());
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(runWriter(copy, store, when), 0);
            fullRunMs = qMin(fullRunMs, timer.elapsed());
            written.insert(nameOf(when), StoreFixture::fileHash(copy));
        }

        int killedMidway = 0;
        int leftBehind = 0;
        for (int kill = 0; kill < Kills; ++kill) {
            // Each day adds pages enough to keep the writer busy a while; the
            // days pass so that the rule prunes and packs get rewritten.
            when = when.addDays(kill % 3 == 0 ? 9 : 1);
            StoreFixture::addAlbums(app.databasePath(), 150, 1024);
            StoreFixture::editADay(app.databasePath(), kill);
            QVERIFY(trial.takeCopy());
            const QByteArray hash = StoreFixture::fileHash(copy);
            const QStringList before = names(store);

            std::unique_ptr<QProcess> writer(startWriter(copy, store, when));
            QVERIFY(writer->waitForStarted());
            QThread::usleep(quint64(fullRunMs * 1000 * (kill % 10) / 10));
            writer->kill();
            QVERIFY(writer->waitForFinished());
            killedMidway += writer->exitStatus() == QProcess::CrashExit ? 1 : 0;

            // Either nothing happened, or the generation was written (and the
            // rule may have pruned some of the older ones): never anything else.
            const QStringList after = names(store);
            if (after.contains(nameOf(when)))
                written.insert(nameOf(when), hash);
            for (const QString &name : before) {
                if (!after.contains(name))
                    QVERIFY2(after.contains(nameOf(when)), qPrintable(name));
            }
            checkAll(store, written, out);
            if (QTest::currentTestFailed())
                return;

            leftBehind += StoreFixture::leftovers(store).isEmpty() ? 0 : 1;
            // The next write removes what the killed one left.
            QCOMPARE(runWriter(copy, store, when), 0);
            written.insert(nameOf(when), hash);
            QCOMPARE(StoreFixture::leftovers(store), QStringList());
        }
        qInfo("%d of %d writers killed before they ended, %d of them amid their files (a day's "
              "write took %lld ms)",
              killedMidway, Kills, leftBehind, fullRunMs);
        QVERIFY(killedMidway > Kills / 2);
        QVERIFY(leftBehind > 0);
    }

    void fullDisk() {
        StoreFixture::Trial trial;
        auto &[app, scratch, store, copy, out] = trial;
        StoreFixture::addAlbums(app.databasePath(), 200, 256);
        const QDateTime first(QDate(2026, 3, 1), QTime(20, 0));
        QVERIFY(trial.takeCopy());
        QCOMPARE(runWriter(copy, store, first), 0);
        const Written written{{nameOf(first), StoreFixture::fileHash(copy)}};

        // The next day's new pages need more room than the "disk" has left.
        StoreFixture::addAlbums(app.databasePath(), 2000, 1024);
        QVERIFY(trial.takeCopy());
        QCOMPARE(runWriter(copy, store, first.addDays(1), 256 * 1024), 1);
        QCOMPARE(names(store), QStringList{nameOf(first)});
        checkAll(store, written, out);
        QCOMPARE(StoreFixture::leftovers(store), QStringList());

        // With room again, the same write succeeds.
        QCOMPARE(runWriter(copy, store, first.addDays(1)), 0);
        QCOMPARE(store.list().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
