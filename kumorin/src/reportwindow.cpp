/*
 * Lets the user choose a report and its options, previews it, and sends it to a printer, a PDF or
 * a CSV file. Changes in the controls lead to rebuild(), which makes a new report from
 * currentOptions(), lays it out on a snapshot and lends it to the preview. Printing and PDF run in
 * the window's own thread, with progress() handling events on the way; meanwhile m_working holds
 * off rebuild() and m_cancelled carries the wish to stop. Each setWorking(true) is undone by
 * finish().
 */
#include "reportwindow.h"

#include "optionpanels.h"
#include "output.h"
#include "pagepreview.h"
#include "report.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
const QString Caption = u"ソラミクレポート"_s;

QPushButton *button(QWidget *parent, const QString &name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}
} // namespace

ReportWindow::ReportWindow(const QString &databasePath, QWidget *parent)
    : QWidget(parent)
    , m_databasePath(databasePath) {
    setObjectName(u"ReportWindow"_s);
    setWindowTitle(Caption);
    resize(1100, 760);

    m_reports = new QListWidget(this);
    m_reports->setObjectName(u"reports"_s);
    // A row number here is also the ReportKind value, the index in m_panelList and the page of
    // m_panels. All four must keep the same order.
    for (int kind = 0; kind < 5; ++kind)
        m_reports->addItem(QString::number(kind + 1) + u". "_s + reportTitle(ReportKind(kind)));
    m_reports->setMaximumHeight(m_reports->sizeHintForRow(0) * 5 + 8);

    auto *selection = new SelectionPanel(databasePath);
    // AlbumPanel is given the collection list's selection panel. The panels start without a
    // parent; adding them to the stack below gives them one.
    m_panelList = {selection, new AlbumPanel(selection), new RankingPanel, new HistoryPanel,
                   new StatisticsPanel};
    // One flag per panel, set by chooseReport() once its values have been read.
    m_offered = QList<bool>(m_panelList.size(), false);
    m_panels = new QStackedWidget(this);
    for (OptionsPanel *panel : m_panelList) {
        m_panels->addWidget(panel);
        // The timer is created further down; the lambda reads m_rebuildSoon only when a panel
        // reports a change.
        connect(panel, &OptionsPanel::changed, this, [this] { m_rebuildSoon->start(); });
    }
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(u"orientation"_s);
    m_orientation->addItems({u"A4 縦"_s, u"A4 横"_s});

    auto *left = new QVBoxLayout;
    auto *reportsTitle = new QLabel(u"レポート"_s, this);
    reportsTitle->setStyleSheet(u"font-weight: bold"_s);
    left->addWidget(reportsTitle);
    left->addWidget(m_reports);
    auto *paper = new QHBoxLayout;
    paper->addWidget(new QLabel(u"用紙"_s, this));
    paper->addWidget(m_orientation, 1);
    left->addLayout(paper);
    auto *optionsTitle = new QLabel(u"オプション"_s, this);
    optionsTitle->setStyleSheet(u"font-weight: bold"_s);
    left->addWidget(optionsTitle);
    left->addWidget(m_panels);
    left->addStretch();

    m_print = button(this, u"print"_s, u"印刷..."_s);
    m_pdf = button(this, u"pdf"_s, u"PDF保存..."_s);
    m_csv = button(this, u"csv"_s, u"CSV保存..."_s);
    m_cancel = button(this, u"cancel"_s, u"中止"_s);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"progress"_s);
    m_progress->setFormat(u"%v / %m ページ"_s);
    auto *buttons = new QGridLayout;
    buttons->addWidget(m_print, 0, 0);
    buttons->addWidget(m_pdf, 0, 1);
    buttons->addWidget(m_csv, 0, 2);
    buttons->addWidget(m_progress, 1, 0, 1, 2);
    buttons->addWidget(m_cancel, 1, 2);
    left->addLayout(buttons);

    auto *leftSide = new QWidget(this);
    leftSide->setLayout(left);
    leftSide->setFixedWidth(340);
    m_preview = new PagePreview(this);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(leftSide);
    layout->addWidget(m_preview, 1);

    m_rebuildSoon = new QTimer(this);
    m_rebuildSoon->setSingleShot(true);
    // Each change starts the 250 ms again, so a quick run of changes ends in one rebuild.
    m_rebuildSoon->setInterval(250);
    connect(m_rebuildSoon, &QTimer::timeout, this, &ReportWindow::rebuild);
    connect(m_reports, &QListWidget::currentRowChanged, this, &ReportWindow::chooseReport);
    // Connected after the items were added, as adding the first one changes the current index and
    // would call rebuild() too early.
    connect(m_orientation, &QComboBox::currentIndexChanged, this, &ReportWindow::rebuild);
    connect(m_print, &QPushButton::clicked, this, &ReportWindow::print);
    connect(m_pdf, &QPushButton::clicked, this, &ReportWindow::askPdf);
    connect(m_csv, &QPushButton::clicked, this, &ReportWindow::askCsv);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    connect(m_preview, &PagePreview::failed, this, &ReportWindow::warn);
    // No report exists yet, so this hides progress and 中止 and leaves CSV disabled.
    setWorking(false);
}

// Defined here, where Report is a complete type, as deleting m_report needs.
ReportWindow::~ReportWindow() = default;

bool ReportWindow::openDatabase() {
    QString error;
    // Opened only to see whether it can be; the snapshot is gone again after the test.
    if (!Snapshot::open(m_databasePath, &error)) {
        QMessageBox::warning(nullptr, Caption, error);
        return false;
    }
    // Selecting the first row calls chooseReport(0) through the signal, which builds the first
    // report. This comes after the test, so a failure leaves nothing selected.
    m_reports->setCurrentRow(0);
    return true;
}

ReportOptions ReportWindow::currentOptions() const {
    ReportOptions options;
    // The current row is -1 while nothing is selected, which counts as the first kind.
    options.kind = ReportKind(qMax(0, m_reports->currentRow()));
    options.landscape = m_orientation->currentIndex() == 1;
    m_panelList[int(options.kind)]->fill(options);
    return options;
}

void ReportWindow::chooseReport(int row) {
    if (row < 0)
        return;
    m_panels->setCurrentIndex(row);
    if (!m_offered[row]) {
        // The values a panel offers are read when it is first shown.
        QString error;
        // A failure is not shown here, because rebuild() below opens the same database and warns.
        // The flag stays false, so the values are tried again the next time this row is chosen.
        if (const std::unique_ptr<Snapshot> db = Snapshot::open(m_databasePath, &error)) {
            m_panelList[row]->offerValues(*db);
            m_offered[row] = true;
        }
    }
    rebuild();
}

void ReportWindow::rebuild() {
    // The options read below already include a change still waiting on the timer, which would
    // otherwise build the same report twice.
    m_rebuildSoon->stop();
    // Also true inside rebuild() itself: the dialog of warn() handles events, and a timer firing
    // then must not start a second rebuild.
    if (m_working)
        return; // the report being written stays until it is done
    // Every album of the list, one per page, counts the rows of each album first.
    const QScopedValueRollback<bool> busy(m_working, true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The preview must let go of the old report before the assignment below destroys it.
    m_preview->setReport(nullptr, {});
    m_report = makeReport(currentOptions());
    QString error;
    const std::unique_ptr<Snapshot> db = Snapshot::open(m_databasePath, &error);
    if (!db) {
        m_report.reset();
        warn(error);
        return;
    }
    m_report->layout(*db);
    if (db->failed()) {
        warn(db->error());
        // With no report left, print(), savePdf() and the two ask functions return at once.
        m_report.reset();
        return;
    }
    m_csv->setEnabled(m_report->hasTable());
    m_preview->setReport(m_report.get(), m_databasePath);
}

void ReportWindow::setWorking(bool working) {
    m_working = working;
    m_progress->setVisible(working);
    m_cancel->setVisible(working);
    for (QWidget *control : std::initializer_list<QWidget *>{m_reports, m_panels, m_orientation,
                                                             m_print, m_pdf, m_preview})
        control->setEnabled(!working);
    // Kept out of the loop because CSV also needs a report that is a table.
    m_csv->setEnabled(!working && m_report && m_report->hasTable());
}

// Called back while pages are written; returning false asks the writer to stop. The events handled
// here can set m_cancelled, through 中止 or by closing the window.
bool ReportWindow::progress(int done, int total) {
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    // The pages are written here, between events: 中止 and the window stay live.
    QApplication::processEvents();
    return !m_cancelled;
}

bool ReportWindow::finish(const OutputResult &result) {
    setWorking(false);
    // Stopping on request is no error and brings no message, though the return value is false for
    // it too.
    if (!result.ok && !result.cancelled)
        warn(result.error);
    // Written from a snapshot of its own: the pages as the database stood then.
    m_preview->refresh();
    return result.ok;
}

void ReportWindow::print() {
    if (!m_report)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report->title());
    QPrintDialog dialog(&printer, this);
    // The dialog counts pages from 1, so a report of 12 pages allows 1 to 12.
    dialog.setMinMax(1, m_report->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Still true after an earlier 中止 or close; without the reset, progress() would stop this run
    // at its first call.
    m_cancelled = false;
    setWorking(true);
    // The argument is evaluated first, so printing is over when finish() enables the controls
    // again.
    finish(printReport(*m_report, m_databasePath, printer,
                       [this](int done, int total) { return progress(done, total); }));
}

// Works without a dialog, for a path already known, and gives true only when the writer reports
// success.
bool ReportWindow::savePdf(const QString &path) {
    if (!m_report)
        return false;
    m_cancelled = false;
    setWorking(true);
    return finish(writePdf(*m_report, m_databasePath, path,
                           [this](int done, int total) { return progress(done, total); }));
}

void ReportWindow::askPdf() {
    if (!m_report)
        return;
    // The suggestion is the report's title in the documents folder, such as 視聴ランキング.pdf.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, u"PDF保存"_s, folder + u"/"_s + m_report->title() + u".pdf"_s,
        u"PDF ファイル (*.pdf)"_s);
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        savePdf(path);
}

void ReportWindow::askCsv() {
    // Checked again here, as the button's state alone does not prove that a report exists.
    if (!m_report || !m_report->hasTable())
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, u"CSV保存"_s, folder + u"/"_s + m_report->title() + u".csv"_s,
        u"CSV ファイル (*.csv)"_s);
    if (path.isEmpty())
        return;
    // CSV has no progress callback and no 中止, so the wait cursor stands in for them. It is
    // restored before warn(), whose dialog would otherwise show it too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const OutputResult result = writeCsv(*m_report, m_databasePath, path);
    QApplication::restoreOverrideCursor();
    if (!result.ok)
        warn(result.error);
}

void ReportWindow::closeEvent(QCloseEvent *event) {
    // Closed while a report is written: it stops after the page in hand.
    m_cancelled = true;
    QWidget::closeEvent(event);
}

void ReportWindow::warn(const QString &message) {
    QMessageBox::warning(this, Caption, message);
}

} // namespace kumorin
