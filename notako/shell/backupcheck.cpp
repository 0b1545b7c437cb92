#include "backupcheck.h"

#include "generationkeeping.h"
#include "messagebox.h"
#include "notako/core/abandon.h"
#include "notako/core/databasefile.h"
#include "notako/core/logging.h"

#include <QApplication>
#include <QLockFile>
#include <QThread>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

struct RunningCheck {
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QLockFile> lock;
    Db::Abandon abandon;
    Db::Status outcome;
    // At idle priority a busy machine would give the thread no time to see
    // the request: it gets its share back to stop.
    void abandonNow() {
        abandon.request();
        if (thread && thread->isRunning())
            thread->setPriority(QThread::NormalPriority);
    }
    // However the program ends (even by returning from main with the check
    // running), the thread stops before the lock and flag it uses are gone.
    ~RunningCheck() {
        abandonNow();
        if (thread)
            thread->wait();
    }
};

std::unique_ptr<RunningCheck> &running() {
    static std::unique_ptr<RunningCheck> check;
    return check;
}

// The check reads the whole copy: its reads wait for every other program's.
void idleInputOutput() {
#ifdef Q_OS_LINUX
    constexpr int WhoProcess = 1; // with 0: the calling thread
    constexpr int ClassIdle = 3;
    constexpr int ClassShift = 13;
    (void)syscall(SYS_ioprio_set, WhoProcess, 0, ClassIdle << ClassShift);
#endif
}

// The checked copy is in place as the backup, or a copy whose content passed
// the check before has replaced it (`unchanged`): what follows a sound backup
// begins here, on the worker thread, while the backup is still locked.
void checkedCopyInPlace(RunningCheck *check, const QString &backup, bool unchanged) {
    qCDebug(lcBackup).noquote() << (unchanged ? "unchanged since its last check, in place:"
                                              : "checked and in place:")
                                << backup;
    // Content checked before was kept as a generation when it was checked.
    if (!unchanged)
        GenerationKeeping::keepCheckedBackup(backup, check->abandon.flag());
}

void runCheck(RunningCheck *check, const QString &copyPath, const QString &target) {
    idleInputOutput();
    qCDebug(lcBackup).noquote() << "checking the copy" << copyPath;
    bool unchanged = false;
    check->outcome = DatabaseFile::replaceWithCopy(copyPath, target, &check->abandon, &unchanged);
    if (check->outcome)
        checkedCopyInPlace(check, target, unchanged);
    else if (check->abandon.requested())
        qCDebug(lcBackup).noquote() << "check abandoned; the earlier backup stays:" << target;
    else
        qCWarning(lcBackup).noquote() << "the copy was not made the backup"
                                      << "(the earlier one stays):" << check->outcome.message();
    check->lock.reset();
}

// Runs on the GUI thread once the check has ended.
void tellOutcome() {
    std::unique_ptr<RunningCheck> check = std::move(running());
    if (!check)
        return;
    check->thread->wait();
    if (!check->outcome && !check->abandon.requested())
        MessageBox::show(BackupCheck::damagedMessage(), MessageBox::ExclamationOk);
    GenerationKeeping::tellOutcome();
}

} // namespace

QString BackupCheck::damagedMessage() {
    return u"データベース ONBAKO.mdb が壊れている可能性があります。"_s + u"\r\n"_s +
           u"前回のバックアップは「Back Up」フォルダーにそのまま残してあります。"_s;
}

void BackupCheck::start(const QString &copyPath, const QString &target,
                        std::unique_ptr<QLockFile> lock) {
    finish();
    auto check = std::make_unique<RunningCheck>();
    RunningCheck *state = check.get();
    state->lock = std::move(lock);
    state->thread.reset(
        QThread::create([state, copyPath, target] { runCheck(state, copyPath, target); }));
    state->thread->setObjectName(u"backup check"_s);
    QObject::connect(state->thread.get(), &QThread::finished, qApp, &tellOutcome,
                     Qt::QueuedConnection);
    running() = std::move(check);
    // Any end of the event loop ends the check with it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, state->thread.get(), [state] {
        if (running().get() == state)
            state->abandonNow();
    });
    state->thread->start(QThread::IdlePriority);
}

void BackupCheck::finish() {
    tellOutcome();
}

void BackupCheck::finishBeforeExit() {
    if (running())
        running()->abandonNow();
    finish();
}

bool BackupCheck::isRunning() {
    return running() && running()->thread->isRunning();
}
