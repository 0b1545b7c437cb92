/*
 * Lists the kept backup generations and lets the user put one back as the database. A worker
 * thread tests the generations one after another and queues each verdict to the GUI thread, where
 * it updates the row and decides whether the restore button is enabled. A restore runs in a strict
 * order: stop the worker, close the working forms, release the session, wait for the start-up
 * backup check, replace the file, then open the session and the forms again.
 */
#include "cd_fukugen.h"

#include "backupcheck.h"
#include "cd_main.h"
#include "formmanager.h"
#include "generationkeeping.h"
#include "messagebox.h"
#include "notako/backup/restore.h"
#include "processvalues.h"
#include "session.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The item has no owner until setItem hands it to the table.
QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

CD_FUKUGEN::CD_FUKUGEN(QWidget *parent)
    : QDialog(parent)
    , m_store(Backup::GenerationStore::folderIn(ProcessValues::BackupDir)) {
    setObjectName(u"CD_FUKUGEN"_s);
    setWindowTitle(u"バックアップからの復元"_s);
    auto *layout = new QVBoxLayout(this);
    auto *label =
        new QLabel(u"戻したいバックアップを選んで「復元」を押して下さい。"_s + u'\n' +
                       u"今のデータベースは、戻す前にバックアップの世代として残します。"_s,
                   this);
    label->setObjectName(u"Label1"_s);
    layout->addWidget(label);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(u"List1"_s);
    m_table->setHorizontalHeaderLabels({u"日付"_s, u"アルバム"_s, u"視聴"_s, u"状態"_s});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_restore = new QPushButton(u"復元"_s, this);
    m_restore->setObjectName(u"Command1"_s);
    m_restore->setEnabled(false);
    auto *close = new QPushButton(u"閉じる"_s, this);
    close->setObjectName(u"Command2"_s);
    buttons->addWidget(m_restore);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_restore, &QPushButton::clicked, this, &CD_FUKUGEN::restoreChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CD_FUKUGEN::selectionChanged);

    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    m_generations = m_store.list();
    // Runs parallel to m_generations and the table rows, so one row number indexes all three.
    // Everything starts as false: a generation cannot be restored before its check has passed.
    m_intact = QList<bool>(m_generations.size(), false);
    m_table->setRowCount(int(m_generations.size()));
    for (int row = 0; row < m_generations.size(); ++row) {
        const Backup::Generation &generation = m_generations.at(row);
        // An unreadable generation shows "-". The callers test readable() too, because the
        // argument is evaluated first and the manifest must not be dereferenced then; the 0 they
        // pass is not displayed.
        const auto count = [&](qint64 value) {
            return cell(generation.readable() ? japanese.toString(value) : u"-"_s, Qt::AlignRight);
        };
        m_table->setItem(row, 0,
                         cell(generation.taken.isValid()
                                  ? Backup::Restore::shownDate(generation.taken)
                                  : generation.name));
        m_table->setItem(row, 1, count(generation.readable() ? generation.manifest->albums : 0));
        m_table->setItem(row, 2,
                         count(generation.readable() ? generation.manifest->listenings : 0));
        m_table->setItem(row, StateColumn, cell(u"確認中…"_s));
    }
    m_table->resizeColumnsToContents();
    resize(520, 360);
    // Comes last because the worker copies m_generations, and showChecked needs the state cells to
    // exist.
    startChecking();
}

// The worker posts to this dialog, so it must end before the dialog does. It looks at m_stop only
// between generations, so the wait can last as long as one isIntact call.
CD_FUKUGEN::~CD_FUKUGEN() {
    m_stop = true;
    if (m_checker)
        m_checker->wait();
}

// Any earlier worker must have ended before this is called, because reset destroys its QThread.
// The store and the list are captured by value, so the thread does not read the dialog's own
// copies.
void CD_FUKUGEN::startChecking() {
    m_stop = false;
    // Each pack record is read and checked once for all the generations.
    m_checker.reset(QThread::create([this, store = m_store, generations = m_generations] {
        // Held until the thread function returns, which is why a restore waits for the thread and
        // does not just set m_stop.
        const std::unique_ptr<Backup::FileLock> reading = store.lockForReading();
        Backup::CheckedRecords checked;
        for (int row = 0; row < generations.size() && !m_stop; ++row) {
            const bool intact = store.isIntact(generations.at(row), &checked);
            // Widgets may be touched only on the GUI thread, so the verdict is queued there; with
            // the dialog as context, calls still pending when it is destroyed are dropped.
            QMetaObject::invokeMethod(
                this, [this, row, intact] { showChecked(row, intact); }, Qt::QueuedConnection);
        }
    }));
    m_checker->start(QThread::LowPriority);
}

void CD_FUKUGEN::showChecked(int row, bool intact) {
    m_intact[row] = intact;
    m_table->item(row, StateColumn)->setText(intact ? u"正常"_s : u"破損"_s);
    if (!intact)
        m_table->item(row, StateColumn)->setForeground(Qt::red);
    // The row may have been selected while still unchecked; this enables the button without
    // another click.
    selectionChanged();
}

void CD_FUKUGEN::selectionChanged() {
    const int row = m_table->currentRow();
    // The current row can remain set after its selection is cleared, hence the isSelected test.
    m_restore->setEnabled(row >= 0 && m_table->item(row, 0)->isSelected() && m_intact.value(row));
}

void CD_FUKUGEN::restoreChosen() {
    const int row = m_table->currentRow();
    if (row < 0 || !m_intact.value(row))
        return;
    const Backup::Generation generation = m_generations.at(row);
    if (MessageBox::show(u"データベースを %1 の状態に戻します。"_s.arg(
                             Backup::Restore::shownDate(generation.taken)) +
                             u"\r\n"_s + u"開いている画面はすべて閉じます。よろしいですか？"_s,
                         MessageBox::QuestionYesNo) != MessageBox::Answer::Yes)
        return;
    // The restore writes the store: the check lets go of it first.
    m_stop = true;
    m_checker->wait();
    // No form may have the file open while it is replaced: the working forms
    // close (each asks about what was typed, and a No keeps it and ends here).
    FormManager &forms = FormManager::instance();
    // Collects only the forms that were open and did close. If the first closes and the second
    // refuses, the first is shown again, the check restarts and the database is untouched.
    QStringList reopen;
    for (const QString &name : CD_MAIN::workingForms()) {
        if (!forms.isLoaded(name))
            continue;
        forms.unload(name);
        if (forms.isLoaded(name)) {
            for (const QString &closed : reopen)
                forms.show(closed);
            startChecking();
            return;
        }
        reopen << name;
    }
    // Unloaded forms are destroyed, and let go of the file, once asked to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Follows the destruction of the forms and precedes the replacement, so that the session does
    // not hold the old file.
    Session::release();
    // The start-up's check and generation must not be writing meanwhile.
    BackupCheck::finish();
    // Set only after finish(), which may itself show a message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Backup::Restore::Result result =
        Backup::Restore::restore(ProcessValues::DatabasePath, ProcessValues::BackupDir, generation,
                                 GenerationKeeping::now());
    // Done whatever the outcome, before the forms are shown again.
    Session::open();
    QApplication::restoreOverrideCursor();
    const bool restored = result.outcome == Backup::Restore::Outcome::Restored;
    MessageBox::show(Backup::Restore::message(result, generation, true),
                     restored ? MessageBox::PlainOk : MessageBox::ExclamationOk);
    for (const QString &name : reopen)
        forms.show(name);
    // After a failure the dialog stays open for another choice, so the check stopped above starts
    // over from the first row.
    if (restored)
        accept();
    else
        startChecking();
}
