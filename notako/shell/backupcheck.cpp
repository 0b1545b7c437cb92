#include "backupcheck.h"

#include "messagebox.h"
#include "notako/db/databasefile.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct RunningCheck {
    std::unique_ptr<QThread> thread;
    db::Status outcome;
};

std::unique_ptr<RunningCheck> &running() {
    static std::unique_ptr<RunningCheck> check;
    return check;
}

// Runs on the GUI thread once the check has ended.
void tellOutcome() {
    std::unique_ptr<RunningCheck> check = std::move(running());
    if (!check)
        return;
    check->thread->wait();
    if (!check->outcome)
        MessageBox::show(BackupCheck::damagedMessage(), MessageBox::ExclamationOk);
}

} // namespace

QString BackupCheck::damagedMessage() {
    return u"データベース ONBAKO.mdb が壊れている可能性があります。"_s + u"\r\n"_s +
           u"前回のバックアップは「Back Up」フォルダーにそのまま残してあります。"_s;
}

void BackupCheck::start(const QString &copyPath, const QString &target) {
    finish();
    auto check = std::make_unique<RunningCheck>();
    RunningCheck *state = check.get();
    state->thread.reset(QThread::create([state, copyPath, target] {
        state->outcome = DatabaseFile::replaceWithCopy(copyPath, target);
    }));
    QObject::connect(state->thread.get(), &QThread::finished, qApp, &tellOutcome,
                     Qt::QueuedConnection);
    running() = std::move(check);
    state->thread->start(QThread::LowPriority);
}

void BackupCheck::finish() {
    tellOutcome();
}

bool BackupCheck::isRunning() {
    return running() && running()->thread->isRunning();
}
