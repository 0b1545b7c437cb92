// Crash trial: a child writes through the data layer and the album forms and
// is killed with SIGKILL at random moments; after each kill the catalogue must
// be sound and hold every write the child was told was done, and a start-up
// must leave a sound backup that holds them too, with nothing left beside it.
//
//   notako_crashtrial [--kills N] [--seed S] [--keep]
// CTest runs 25 kills; the long run (docs/reliability.md) runs 250.
#include "catalogcheck.h"
#include "startupchild.h"
#include "writer.h"

#include "notako/core/databasefile.h"
#include "notako/core/schema.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The magic number that opens every rollback journal SQLite can play back.
bool hasJournalHeader(const QString &path) {
    QFile journal(path);
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    return journal.open(QIODevice::ReadOnly) && journal.read(magic.size()) == magic;
}

struct Figures {
    int kills = 0;
    int killsBeforeReady = 0;
    int twoWriters = 0;          // rounds with a second NOTAKO writing at the same time
    int killsInsideASave = 0;    // between a "try" line and its "field" line
    int killsWhileReopening = 0; // the album form closing (the database let go) or opening
    int startupKills = 0;
    int startups = 0;
    int startsBesideTheWriter = 0; // a second NOTAKO starting while the first writes
    int upkeepsCutShort = 0;       // the register closing when the kill came
    int upkeepsLeftAsBefore = 0;   // of those, the totals as before the close
    int upkeepsCommitted = 0;      // and the totals as counted by it
    int registersClosedAfter = 0;  // registers left open, closed by the next NOTAKO
    int problems = 0;
    qint64 albums = 0, fields = 0, tracks = 0, listenings = 0, upkeeps = 0;
};

QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QT_LOGGING_RULES"_s, u"qt.qpa.*=false"_s);
    return env;
}

void startChild(QProcess &child, const QStringList &arguments) {
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted(10000))
        qFatal("cannot start %s", qPrintable(arguments.join(u' ')));
}

// Kills the child; false when it had already ended by itself, which it never should.
bool kill(QProcess &child) {
    if (child.state() == QProcess::NotRunning)
        return false;
    child.kill(); // SIGKILL
    child.waitForFinished(10000);
    return true;
}

class Trial {
public:
    Trial(const QString &appDir, quint32 seed)
        : m_appDir(appDir)
        , m_report(QDir(appDir).filePath(u"report.txt"_s))
        , m_random(seed) {}

    void round(int number) {
        killWriter(number);
        const QList<QStringList> report = Report::read(m_report);
        // A register may have been open: its album's log may be ahead of its totals.
        problems(u"after kill %1"_s.arg(number),
                 checkCatalogue(database(), report, false, -1, TotalsCheck::Consistent));
        checkTotals(number, report);
        if (m_random.bounded(4) == 0)
            killStartup(number);
        (void)fullStartup(number, report);
    }

    void count() {
        for (const QStringList &line : Report::read(m_report)) {
            const QString &kind = line.value(0);
            m_figures.albums += kind == u"album";
            m_figures.fields += kind == u"field";
            m_figures.tracks += kind == u"track";
            m_figures.listenings += kind == u"listen";
            m_figures.upkeeps += kind == u"upkept";
        }
    }
    const Figures &figures() const { return m_figures; }

private:
    QString database() const { return QDir(m_appDir).filePath(u"ONBAKO.mdb"_s); }
    QString backup() const { return QDir(m_appDir).filePath(u"Back Up/ONBAKO.mdb"_s); }

    void problems(const QString &when, const QStringList &found) {
        for (const QString &problem : found)
            std::fprintf(stderr, "%s: %s\n", qPrintable(when), qPrintable(problem));
        m_figures.problems += int(found.size());
    }

    void killWriter(int number) {
        const QString when = u"kill %1"_s.arg(number);
        // One round in five, a second NOTAKO writes at the same time.
        const int count = m_random.bounded(5) == 0 ? 2 : 1;
        m_figures.twoWriters += count == 2;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < count; ++i) {
            writers.push_back(std::make_unique<QProcess>());
            startChild(*writers.back(),
                       {u"--writer"_s, m_appDir, m_report, QString::number(m_random.generate())});
        }
        // Most kills fall among the writes; one in ten while the child opens
        // the database and its forms.
        if (m_random.bounded(10) == 0) {
            QThread::msleep(m_random.bounded(150));
            ++m_figures.killsBeforeReady;
        } else {
            for (const auto &writer : writers) {
                if (!writer->waitForReadyRead(20000) || !writer->readAll().contains("ready"))
                    problems(when, {u"the writer did not start: "_s +
                                    QString::fromLocal8Bit(writer->readAllStandardError())});
            }
            if (m_random.bounded(4) == 0)
                startBesideTheWriter(number);
            QThread::msleep(m_random.bounded(400));
        }
        for (const auto &writer : writers) {
            if (!kill(*writer))
                problems(when, {u"the writer ended by itself (%1): %2"_s.arg(writer->exitCode())
                                    .arg(QString::fromLocal8Bit(writer->readAllStandardError()))});
        }
        ++m_figures.kills;
        const QList<QStringList> report = Report::read(m_report);
        if (!report.isEmpty() && report.last().value(0) == u"try")
            ++m_figures.killsInsideASave;
        if (!report.isEmpty() && report.last().value(0) == u"closing")
            ++m_figures.killsWhileReopening;
    }

    // After a kill each album's totals are those its last finished upkeep left;
    // an upkeep the kill cut short left them as they were, or, had it
    // committed, as counted from the log. Then a fresh NOTAKO closes each
    // register that was open, and every album's totals agree with its log.
    void checkTotals(int number, const QList<QStringList> &report) {
        const QString when = u"after kill %1"_s.arg(number);
        QSet<QString> open;
        QSet<QString> cutShort;
        for (qsizetype i = m_seen; i < report.size(); ++i) {
            const QStringList &line = report.at(i);
            const QString album = line.value(1);
            if (line.value(0) == u"register") {
                open.insert(album);
            } else if (line.value(0) == u"upkeep") {
                cutShort.insert(album);
            } else if (line.value(0) == u"upkept") {
                m_expected.insert(album, line.value(2));
                open.remove(album);
                cutShort.remove(album);
            }
        }
        m_seen = report.size();
        const AlbumTotals now = readTotals(database());
        QSet<QString> albums = cutShort;
        for (auto it = now.kept.keyBegin(); it != now.kept.keyEnd(); ++it)
            albums.insert(*it);
        for (auto it = m_expected.keyBegin(); it != m_expected.keyEnd(); ++it)
            albums.insert(*it);
        for (const QString &album : std::as_const(albums)) {
            const QString kept = now.kept.value(album);
            const QString before = m_expected.value(album);
            if (cutShort.contains(album)) {
                ++m_figures.upkeepsCutShort;
                if (kept == before)
                    ++m_figures.upkeepsLeftAsBefore;
                else if (kept == now.counted.value(album))
                    ++m_figures.upkeepsCommitted;
                else
                    problems(when, {u"album %1's totals '%2' are neither those before the cut "
                                    u"upkeep '%3' nor those counted '%4'"_s.arg(
                                        album, kept, before, now.counted.value(album))});
            } else if (kept != before) {
                problems(when, {u"album %1's totals are '%2', its last upkeep left '%3'"_s.arg(
                                   album, kept, before)});
            }
        }
        closeRegisters(when, open);
        const AlbumTotals after = readTotals(database());
        albums.clear();
        for (auto it = after.kept.keyBegin(); it != after.kept.keyEnd(); ++it)
            albums.insert(*it);
        for (auto it = after.counted.keyBegin(); it != after.counted.keyEnd(); ++it)
            albums.insert(*it);
        for (const QString &album : std::as_const(albums)) {
            if (after.kept.value(album) != after.counted.value(album))
                problems(when, {u"album %1's totals '%2' disagree with its log '%3' after its "
                                u"register closed"_s.arg(album, after.kept.value(album),
                                                         after.counted.value(album))});
        }
        if (!now.error.isEmpty() || !after.error.isEmpty())
            problems(when, {now.error + after.error});
        m_expected = after.kept;
    }

    // The registers open at the kill, opened and closed in a NOTAKO started afresh.
    void closeRegisters(const QString &when, const QSet<QString> &albums) {
        if (albums.isEmpty())
            return;
        QProcess start;
        startChild(start, QStringList{u"--startup"_s, m_appDir} + albums.values());
        if (!start.waitForFinished(60000) || start.exitCode() != 0)
            problems(when, {u"closing the registers failed (%1): %2 %3"_s.arg(start.exitCode())
                                .arg(QString::fromUtf8(start.readAllStandardOutput()),
                                     QString::fromLocal8Bit(start.readAllStandardError()))});
        m_figures.registersClosedAfter += int(albums.size());
    }

    // A start killed at a random moment: any backup there is still sound.
    void killStartup(int number) {
        QProcess start;
        startChild(start, {u"--startup"_s, m_appDir});
        QThread::msleep(m_random.bounded(300));
        kill(start);
        ++m_figures.startupKills;
        if (!QFileInfo::exists(backup()))
            return;
        if (const Db::Status sound = DatabaseFile::checkSound(backup()); !sound)
            problems(u"start killed after kill %1"_s.arg(number),
                     {u"backup unsound: "_s + sound.message()});
    }

    // A second NOTAKO starts while the writer goes on: its backup is sound and
    // holds every write reported before it started.
    void startBesideTheWriter(int number) {
        const qsizetype before = Report::read(m_report).size();
        if (fullStartup(u"start beside the writer before kill %1"_s.arg(number), before, false))
            ++m_figures.startsBesideTheWriter;
    }

    bool fullStartup(int number, const QList<QStringList> &report) {
        if (!fullStartup(u"start after kill %1"_s.arg(number), report.size(), true))
            return false;
        ++m_figures.startups;
        return true;
    }

    // False when the start itself failed. Alone on the file, it also leaves
    // nothing beside the database.
    // `required`: how many of the report's lines the backup must hold.
    bool fullStartup(const QString &when, qsizetype required, bool alone) {
        QProcess start;
        startChild(start, {u"--startup"_s, m_appDir});
        if (!start.waitForFinished(60000) || start.exitCode() != 0) {
            problems(when, {u"the start failed (%1): %2 %3"_s.arg(start.exitCode())
                                .arg(QString::fromUtf8(start.readAllStandardOutput()),
                                     QString::fromLocal8Bit(start.readAllStandardError()))});
            return false;
        }
        if (const Db::Status sound = DatabaseFile::checkSound(backup()); !sound)
            problems(when, {u"backup unsound: "_s + sound.message()});
        else
            problems(when + u" (backup)"_s,
                     checkCatalogue(backup(), Report::read(m_report), true, required,
                                    alone ? TotalsCheck::AgreeWithLog : TotalsCheck::Consistent));
        // The backup, and the hash of the content that last passed the check
        // unless the kill came before it was recorded.
        QStringList backups =
            QDir(QFileInfo(backup()).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        backups.removeOne(u"ONBAKO.mdb.checked"_s);
        if (backups != QStringList{u"ONBAKO.mdb"_s})
            problems(when, {u"left in Back Up: "_s + backups.join(u' ')});
        for (const QString &suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
            const QString left = database() + suffix;
            if (!alone || !QFileInfo::exists(left))
                continue;
            // A writer killed as it began a write in rollback-journal mode can
            // leave a journal without its header: SQLite takes it for nothing
            // and the next write removes it. One with a header is a fault.
            if (suffix == u"-journal"_s && !hasJournalHeader(left))
                continue;
            problems(when, {u"left beside the database: ONBAKO.mdb"_s + suffix});
        }
        return true;
    }

    QString m_appDir;
    QString m_report;
    QRandomGenerator m_random;
    Figures m_figures;
    QHash<QString, QString> m_expected; // album: the totals its last upkeep left
    qsizetype m_seen = 0;               // report lines taken into m_expected
};

} // namespace

int main(int argc, char **argv) {
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--writer" || mode == "--startup") {
        QApplication app(argc, argv);
        const QStringList args = app.arguments();
        if (mode == "--writer")
            return runWriter(args.value(2), args.value(3), args.value(4).toUInt());
        QList<qint64> registers;
        for (const QString &album : args.mid(3))
            registers << album.toLongLong();
        return runStartupChild(args.value(2), registers);
    }
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addOptions({{u"kills"_s, u"how many times the writer is killed"_s, u"n"_s, u"25"_s},
                       {u"seed"_s, u"seed of the random moments"_s, u"s"_s},
                       {u"keep"_s, u"keep the program directory"_s}});
    parser.process(app);
    const int kills = parser.value(u"kills"_s).toInt();
    const quint32 seed = parser.isSet(u"seed"_s) ? parser.value(u"seed"_s).toUInt()
                                                 : QRandomGenerator::system()->generate();
    QTemporaryDir dir;
    dir.setAutoRemove(!parser.isSet(u"keep"_s));
    QString error;
    if (!Schema::createDatabaseFile(QDir(dir.path()).filePath(u"ONBAKO.mdb"_s), &error))
        qFatal("cannot make the database: %s", qPrintable(error));
    std::printf("seed %u, %d kills, in %s\n", seed, kills, qPrintable(dir.path()));

    QElapsedTimer timer;
    timer.start();
    Trial trial(dir.path(), seed);
    for (int i = 1; i <= kills; ++i)
        trial.round(i);
    trial.count();
    const Figures &f = trial.figures();
    std::printf("%d kills (%d with a second writer, %d while the writer started, %d inside a "
                "save, %d while the album form closed and opened again), %d starts killed, "
                "%d full starts checked, %d more beside the running writer, in %.1f s\n"
                "%d upkeeps cut short (%d left the totals as before, %d had committed), "
                "%d registers left open closed by the next NOTAKO\n"
                "reported and found: %lld albums, %lld saved values, %lld tracks, "
                "%lld listenings, %lld upkeeps\n%d problems\n",
                f.kills, f.twoWriters, f.killsBeforeReady, f.killsInsideASave,
                f.killsWhileReopening, f.startupKills, f.startups, f.startsBesideTheWriter,
                timer.elapsed() / 1000.0, f.upkeepsCutShort, f.upkeepsLeftAsBefore,
                f.upkeepsCommitted, f.registersClosedAfter, f.albums, f.fields, f.tracks,
                f.listenings, f.upkeeps, f.problems);
    return f.problems == 0 ? 0 : 1;
}
