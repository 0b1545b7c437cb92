/*
 * Draws one page of a laid-out report into an off-screen image and shows that image below a row of
 * page controls. Page changes go through showPage(), which clamps the number, updates the controls
 * and calls render(); render() opens a fresh snapshot and lets the report paint into m_image,
 * which paintEvent() then only copies. Both size and place of the page come from pageRect(), so
 * image and widget agree. The report is held by a plain pointer: its owner must call
 * setReport(nullptr, {}) before destroying it.
 */
#include "pagepreview.h"

#include "report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// Height in pixels kept free at the top for the controls; pageRect() and paintEvent() both start
// below it.
constexpr int Bar = 34;
constexpr int Gap = 12;
} // namespace

PagePreview::PagePreview(QWidget *parent)
    : QWidget(parent) {
    setObjectName(u"preview"_s);
    setMinimumSize(360, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    m_previous = new QPushButton(u"◀ 前のページ"_s, this);
    m_previous->setObjectName(u"previousPage"_s);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(u"page"_s);
    m_pageCount = new QLabel(this);
    m_next = new QPushButton(u"次のページ ▶"_s, this);
    m_next->setObjectName(u"nextPage"_s);
    bar->addStretch();
    bar->addWidget(m_previous);
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageCount);
    bar->addWidget(m_next);
    bar->addStretch();
    layout->addLayout(bar);
    layout->addStretch();
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_pageBox, &QSpinBox::editingFinished, this,
            [this] { showPage(m_pageBox->value() - 1); });
    setReport(nullptr, {});
}

void PagePreview::setReport(Report *report, const QString &databasePath) {
    m_report = report;
    m_databasePath = databasePath;
    // No page has number -1, so showPage(0) cannot return early with the old report's image.
    m_page = -1;
    showPage(0);
}

void PagePreview::showPage(int page) {
    const int pages = m_report ? m_report->pageCount() : 0;
    // The inner qMax keeps the upper bound at 0 when there are no pages. Of 5 pages, a request for
    // 7 gives 4 and -1 gives 0.
    page = qBound(0, page, qMax(0, pages - 1));
    // A null image means the last rendering gave nothing, so the same page is tried again.
    if (page == m_page && !m_image.isNull())
        return;
    m_page = page;
    const QSignalBlocker quiet(m_pageBox);
    // The box counts from 1 while m_page counts from 0; without pages its range is 0 to 0.
    m_pageBox->setRange(pages ? 1 : 0, pages);
    m_pageBox->setValue(pages ? page + 1 : 0);
    m_pageCount->setText(u"/ %1 ページ"_s.arg(pages));
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < pages);
    render();
    update();
}

void PagePreview::refresh() {
    const int page = m_page;
    // Forgetting the page forces a new rendering; if the report has become shorter, showPage()
    // clamps to its last page.
    m_page = -1;
    showPage(page);
}

QRect PagePreview::pageRect() const {
    // The room starts 34 + 6 = 40 pixels from the top and ends 12 short of the other edges.
    const QRect room = rect().adjusted(Gap, Bar + Gap / 2, -Gap, -Gap);
    if (!m_report || room.isEmpty())
        return room;
    const QSizeF paper = m_report->format().size();
    const QSize fitted = paper.scaled(QSizeF(room.size()), Qt::KeepAspectRatio).toSize();
    return QRect(room.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
}

void PagePreview::render() {
    // Cleared first, so that the early returns below leave a null image, for which paintEvent()
    // draws only the background.
    m_image = QImage();
    if (!m_report)
        return;
    const QRect target = pageRect();
    if (target.isEmpty())
        return;
    QString error;
    const std::unique_ptr<Snapshot> db = Snapshot::open(m_databasePath, &error);
    if (!db) {
        emit failed(error);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: at ratio 2 a target of 300 × 400 needs 600 × 800. With
    // the ratio set on the image, the painter still works in widget pixels.
    m_image = QImage(target.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::white);
    QPainter painter(&m_image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Reports paint in paper units: paper 200 units wide on a target of 400 pixels gives a scale
    // of 2.
    const qreal scale = target.width() / m_report->format().size().width();
    painter.scale(scale, scale);
    m_report->paintPage(*db, painter, m_page);
    if (db->failed())
        emit failed(db->error());
}

void PagePreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect().adjusted(0, Bar, 0, 0), QColor(0x8a, 0x8f, 0x98));
    if (m_image.isNull())
        return;
    const QRect target = pageRect();
    painter.fillRect(target.translated(3, 3), QColor(0, 0, 0, 70));
    painter.drawImage(target.topLeft(), m_image);
}

void PagePreview::resizeEvent(QResizeEvent *) {
    // When the height limits the page, a wider window leaves its size alone, and paintEvent() only
    // centres it anew.
    if (m_report && pageRect().size() != m_image.deviceIndependentSize().toSize())
        render();
}

} // namespace kumorin
