#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

namespace kumorin {

class Report;

// Shows one page of a report at a time, drawn when it is asked for, so that
// the first page of a report of thousands shows at once. (A print preview
// that records every page before it shows any cannot do that.)
class PagePreview : public QWidget {
    Q_OBJECT
public:
    explicit PagePreview(QWidget *parent = nullptr);
    // The report to show, laid out already; its pages are read from the
    // database at databasePath, one snapshot per page shown.
    void setReport(Report *report, const QString &databasePath);
    int page() const { return m_page; }
    void showPage(int page);
    // The same page again, read afresh, after the report was laid out anew.
    void refresh();
    const QImage &image() const { return m_image; }

signals:
    void failed(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect pageRect() const;
    void render();
    Report *m_report = nullptr;
    QString m_databasePath;
    int m_page = 0;
    QImage m_image;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
    QPushButton *m_previous, *m_next;
};

} // namespace kumorin
