#pragma once

#include "reportoptions.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace kumorin {

class OptionsPanel;
class PagePreview;
class Report;
struct OutputResult;

// The one window: the reports on the left, the chosen report's options under
// them, its pages on the right; 印刷, PDF保存 and CSV保存 below. Long reports
// are written with a progress bar and 中止.
class ReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReportWindow(const QString &databasePath, QWidget *parent = nullptr);
    ~ReportWindow() override;
    // Checks that the database can be read; otherwise says why in a message
    // box and returns false.
    bool openDatabase();
    ReportOptions currentOptions() const;
    Report *report() const { return m_report.get(); }
    PagePreview *preview() const { return m_preview; }
    // Writes the current report as a PDF with the progress bar shown; the
    // file dialog is the caller's.
    bool savePdf(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void chooseReport(int row);
    void rebuild();
    void print();
    void askPdf();
    void askCsv();
    bool finish(const OutputResult &result);
    void setWorking(bool working);
    bool progress(int done, int total);
    void warn(const QString &message);

    QString m_databasePath;
    QListWidget *m_reports;
    QStackedWidget *m_panels;
    QList<OptionsPanel *> m_panelList;
    QList<bool> m_offered;
    QComboBox *m_orientation;
    PagePreview *m_preview;
    QPushButton *m_print, *m_pdf, *m_csv, *m_cancel;
    QProgressBar *m_progress;
    QTimer *m_rebuildSoon;
    std::unique_ptr<Report> m_report;
    bool m_cancelled = false;
    bool m_working = false; // a report is being laid out, written or printed
};

} // namespace kumorin
