// notako-backup: the dated generations of the collection from a terminal.
//   notako-backup list            every generation, its counts, and whether it is sound
//   notako-backup restore DATE    puts back the newest sound generation of DATE (YYYY-MM-DD)
#include "generationstore.h"
#include "restore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void say(std::FILE *stream, const QString &text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

QString grouped(qint64 number) {
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(number);
}

// Prints one row for each generation, damaged ones too. Having none yet is a normal state, so it
// goes to stdout with exit code 0.
int list(const Backup::GenerationStore &store) {
    const QList<Backup::Generation> generations = store.list();
    if (generations.isEmpty()) {
        say(stdout, u"バックアップの世代はまだありません。"_s);
        return 0;
    }
    // Held until the function returns, so it spans every isIntact() call below.
    const std::unique_ptr<Backup::FileLock> reading = store.lockForReading();
    // One object serves all the checks of this run, as generations can share packs.
    Backup::CheckedRecords checked;
    say(stdout, u"日付                 アルバム      視聴  状態"_s);
    for (const Backup::Generation &generation : generations) {
        const bool intact = store.isIntact(generation, &checked);
        // A generation without a valid time is shown by its name, so its row can still be told
        // apart.
        const QString when = generation.taken.isValid()
                                 ? generation.taken.toString(u"yyyy-MM-dd HH:mm:ss"_s)
                                 : generation.name;
        // An unreadable generation shows "-" so that it is not taken for one with 0 albums. The
        // calls below test readable() as well, because the manifest must not be dereferenced
        // without it.
        const auto count = [&](qint64 value) {
            return (generation.readable() ? grouped(value) : u"-"_s).rightJustified(8);
        };
        say(stdout, u"%1  %2  %3  %4"_s.arg(
                        when.leftJustified(19),
                        count(generation.readable() ? generation.manifest->albums : 0),
                        count(generation.readable() ? generation.manifest->listenings : 0),
                        intact ? u"正常"_s : u"破損"_s));
    }
    return 0;
}

// Tries the generations of one day in the order store.list() gives them, until one is restored or
// a failure other than damage stops the search. The result is the exit code: 0 restored, 1 not
// restored, 2 a date that cannot be used.
int restore(const QString &appDir, const Backup::GenerationStore &store, const QString &day) {
    // Impossible days such as 2026-02-30 come out invalid here, as does text in another form.
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid()) {
        say(stderr, u"日付は YYYY-MM-DD の形で指定して下さい（例: 2026-12-19）。"_s);
        return 2;
    }
    Backup::CheckedRecords checked;
    // Tells a day whose generations are all damaged from a day that has none, for the last
    // message.
    bool anyThatDay = false;
    for (const Backup::Generation &generation : store.list()) {
        // A generation without a valid time has a null date, which never equals the valid `date`,
        // so it is passed over.
        if (generation.taken.date() != date)
            continue;
        anyThatDay = true;
        if (!store.isIntact(generation, &checked)) {
            say(stderr, u"%1 の世代は壊れているため、使いません。"_s.arg(
                            generation.taken.toString(u"yyyy-MM-dd HH:mm:ss"_s)));
            continue;
        }
        const Backup::Restore::Result result = Backup::Restore::restore(
            QDir(appDir).filePath(u"ONBAKO.mdb"_s), QDir(appDir).filePath(u"Back Up"_s), generation,
            QDateTime::currentDateTime());
        const QString text = Backup::Restore::message(result, generation, false);
        const bool restored = result.outcome == Backup::Restore::Outcome::Restored;
        // The texts are made with the line ends of a window; a terminal gets plain newlines.
        say(restored ? stdout : stderr, QString(text).replace(u"\r\n"_s, u"\n"_s));
        if (!restored && !result.detail.isEmpty())
            say(stderr, u"（%1）"_s.arg(result.detail));
        // Damage found during the restore concerns this generation alone, so the next one gets its
        // turn. The other failures (NOTAKO runs, the database is in use, a write failed) lie
        // outside the generation, and the loop ends there.
        if (restored || result.outcome != Backup::Restore::Outcome::Damaged)
            return restored ? 0 : 1;
    }
    say(stderr, anyThatDay
                    ? u"%1 の世代はどれも壊れているため、復元できません。"_s.arg(day)
                    : u"%1 の世代はありません。notako-backup list で一覧を見られます。"_s.arg(day));
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"notako-backup"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"ノタコのデータベース ONBAKO.mdb の、日付ごとのバックアップ（世代）を一覧し、"
        u"復元します。\n\n"
        u"  list           世代の一覧（日付、アルバム数、視聴数、正常か破損か）\n"
        u"  restore DATE   DATE（YYYY-MM-DD）の最新の正常な世代に戻す（ノタコの終了中のみ）"_s);
    parser.addHelpOption();
    const QCommandLineOption appDirOption(
        u"appdir"_s, u"ノタコのフォルダ（省略時はこのプログラムのフォルダ）"_s, u"DIR"_s);
    parser.addOption(appDirOption);
    parser.addPositionalArgument(u"command"_s, u"list または restore DATE"_s);
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    // The count of arguments must match exactly: "list 2026-12-19" is refused, and args.at(1)
    // below is sure to exist for a restore.
    const bool usable =
        (command == u"list"_s && args.size() == 1) || (command == u"restore"_s && args.size() == 2);
    if (!usable) {
        say(stderr,
            u"使い方: notako-backup list | notako-backup restore YYYY-MM-DD（詳しくは --help）"_s);
        return 2;
    }
    const QString appDir = parser.isSet(appDirOption) ? parser.value(appDirOption)
                                                      : QCoreApplication::applicationDirPath();
    const Backup::GenerationStore store(
        Backup::GenerationStore::folderIn(QDir(appDir).filePath(u"Back Up"_s)));
    return command == u"list"_s ? list(store) : restore(appDir, store, args.at(1));
}
