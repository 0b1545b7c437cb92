#include "backupcheck.h"

#include "generationkeeping.h"
#include "messagebox.h"
#include "notako/db/databasefile.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <atomic>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct RunningCheck {
    std::unique_ptr<QThread> thread;
    std::atomic_bool abandon{false};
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
    if (!check->outcome && !check->abandon)
        MessageBox::show(BackupCheck::damagedMessage(), MessageBox::ExclamationOk);
    GenerationKeeping::tellOutcome();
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
        state->outcome = DatabaseFile::replaceWithCopy(copyPath, target, &state->abandon);
        if (state->outcome)
            GenerationKeeping::keepCheckedBackup(target, &state->abandon);
    }));
    QObject::connect(state->thread.get(), &QThread::finished, qApp, &tellOutcome,
                     Qt::QueuedConnection);
    running() = std::move(check);
    state->thread->start(QThread::LowPriority);
}

void BackupCheck::finish() {
    tellOutcome();
}

void BackupCheck::finishBeforeExit() {
    if (isRunning()) {
        QProgressDialog progress(u"データベースのバックアップを確認しています…"_s, u"中止"_s, 0, 0);
        progress.setWindowTitle(MessageBox::applicationTitle());
        progress.setMinimumDuration(500);
        QEventLoop loop;
        QObject::connect(running()->thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, [] {
            if (running())
                running()->abandon = true;
        });
        if (isRunning())
            loop.exec();
    }
    finish();
}

bool BackupCheck::isRunning() {
    return running() && running()->thread->isRunning();
}
