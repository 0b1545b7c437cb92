// The window offscreen: the reports, their options and the preview, PDF保存
// with its progress bar and 中止, and a database that cannot be read.
#include "fixture.h"

#include "output.h"
#include "pagepreview.h"
#include "qttranslation.h"
#include "report.h"
#include "reportwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace kumorin;

namespace {
// Searches the whole widget tree under window for an object of type T with that object name. A
// mismatch in either gives null, and the warning then tells which name was asked for.
template <typename T> T *child(QWidget *window, const QString &name) {
    T *found = window->findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

// Closes the next message box and returns its text.
QString answerNextMessageBox() {
    // Stays empty if no message box becomes the active modal widget within 5 seconds, so a caller
    // sees a missing box as an empty text. The wait keeps processing events, which lets the box
    // appear and close meanwhile.
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return false;
            text = box->text();
            box->accept();
            return true;
        },
        5000);
    return text;
}
} // namespace

// Drives ReportWindow through its named child widgets, as a user would, and checks the report, the
// preview and the files that result. Qt Test runs initTestCase() first and skips the rest if it
// fails; the other tests share the database made there, but each builds its own window, so no
// choice of options carries over. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensOnTheFirstPage();
    void eachReportShowsItsPages_data();
    void eachReportShowsItsPages();
    void optionsRebuildThePages();
    void rankingOffersThePeriodsByYear();
    void previewTurnsPages();
    void pdfStopsHalfWay_data();
    void pdfStopsHalfWay();
    void pdfWithProgress();
    void printsThePagesAsked();
    void unreadableDatabaseShowsOnlyAMessage();
    void qtTextsAreJapanese();

private:
    // Removed together with the test object. The tests write their PDF files here too, each under
    // a name of its own.
    QTemporaryDir m_dir;
    QString m_database;
};

void TestWindow::initTestCase() {
    useJapanese(*qApp);
    QVERIFY(m_dir.isValid());
    m_database = m_dir.filePath(u"ONBAKO.mdb"_s);
    QVERIFY(fixture::makeEmptyDatabase(m_database));
    // One transaction around the inserts, so that the 200 rows are not committed one by one.
    QString sql = QString::fromUtf8(fixture::collectionSql()) + u"BEGIN;"_s;
    // Adds 追加0 to 追加199 to the fixture's albums. The page counts below rest on this number: 205
    // albums fill four pages of 50 and leave 5 for a fifth.
    for (int i = 0; i < 200; ++i)
        sql += u"INSERT INTO 音楽コレクション (タイトル, ジャンル) VALUES ('追加%1', 'ポップス');"_s
                   .arg(i);
    QVERIFY(fixture::exec(m_database, sql + u"COMMIT;"_s));
}

void TestWindow::opensOnTheFirstPage() {
    // Compared again at the end: opening and showing the collection must not change a byte of the
    // file.
    const QByteArray before = fixture::digest(m_database);
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    window.show();
    QCOMPARE(window.windowTitle(), u"ソラミクレポート"_s);
    QCOMPARE(child<QListWidget>(&window, u"reports"_s)->count(), 5);
    QVERIFY(window.report());
    QCOMPARE(window.report()->options().kind, ReportKind::Collection);
    QCOMPARE(window.report()->pageCount(), 5); // 205 albums, 50 a page
    QCOMPARE(window.preview()->page(), 0);
    QVERIFY(!window.preview()->image().isNull());
    QVERIFY(!child<QProgressBar>(&window, u"progress"_s)->isVisible());
    QCOMPARE(fixture::digest(m_database), before);
}

void TestWindow::eachReportShowsItsPages_data() {
    // The row in the list is also the number of the ReportKind, so the order of the list and that
    // of the enum must agree. The second column says whether the CSV button is enabled for that
    // report.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("table");
    QTest::newRow("collection") << 0 << true;
    QTest::newRow("album") << 1 << false;
    QTest::newRow("ranking") << 2 << true;
    QTest::newRow("history") << 3 << true;
    QTest::newRow("statistics") << 4 << false;
}

void TestWindow::eachReportShowsItsPages() {
    QFETCH(int, row);
    QFETCH(bool, table);
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    window.show();
    child<QListWidget>(&window, u"reports"_s)->setCurrentRow(row);
    QCOMPARE(int(window.report()->options().kind), row);
    QVERIFY(window.report()->pageCount() >= 1);
    QVERIFY(!window.preview()->image().isNull());
    QCOMPARE(child<QPushButton>(&window, u"csv"_s)->isEnabled(), table);
}

void TestWindow::optionsRebuildThePages() {
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    window.show();
    auto *filter = child<QComboBox>(&window, u"filter"_s);
    auto *value = child<QComboBox>(&window, u"filterValue"_s);
    // The index in the combo box is the value of the Filter enum.
    filter->setCurrentIndex(int(AlbumSelection::Filter::Genre));
    // The genres the collection holds are offered.
    QCOMPARE(value->findText(u"ジャズ"_s) >= 0, true);
    value->setCurrentIndex(value->findText(u"ジャズ"_s));
    // Polls while events run, so the new value may also arrive a little after the selection.
    QTRY_COMPARE(window.report()->options().selection.value, u"ジャズ"_s);
    QCOMPARE(window.report()->pageCount(), 1);
    // Landscape pages hold fewer rows.
    filter->setCurrentIndex(0);
    QTRY_COMPARE(window.report()->pageCount(), 5);
    // Unlike the filter above, this is checked without waiting: the pages must be laid out again
    // before setCurrentIndex() returns.
    child<QComboBox>(&window, u"orientation"_s)->setCurrentIndex(1);
    QVERIFY(window.report()->options().landscape);
    QVERIFY(window.report()->pageCount() > 5);
}

void TestWindow::rankingOffersThePeriodsByYear() {
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    child<QListWidget>(&window, u"reports"_s)->setCurrentRow(int(ReportKind::Ranking));
    auto *period = child<QComboBox>(&window, u"period"_s);
    QStringList offered;
    for (int i = 0; i < period->count(); ++i)
        offered << period->itemText(i);
    // The overall ranking comes first, then the years from the newest down.
    QCOMPARE(offered,
             (QStringList{u"総合"_s, u"2025年（025）"_s, u"2024年（024）"_s, u"2023年（023）"_s}));
    // Entry 2 is 2024年（024）; the option keeps the code in the brackets, 024, not the year.
    period->setCurrentIndex(2);
    QTRY_COMPARE(window.report()->options().period, u"024"_s);
}

void TestWindow::previewTurnsPages() {
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    window.show();
    const QImage first = window.preview()->image();
    auto *next = child<QPushButton>(&window, u"nextPage"_s);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(window.preview()->page(), 1);
    QVERIFY(window.preview()->image() != first);
    // With the click above this makes eleven, but five pages allow only four turns: page() counts
    // from 0 and stops at 4, where the button is disabled and further clicks do nothing.
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(window.preview()->page(), 4);
    QVERIFY(!next->isEnabled());
    QVERIFY(child<QPushButton>(&window, u"previousPage"_s)->isEnabled());
}

// 中止, or closing the window, while the first pages are written: no file is
// left, and an earlier file of that name stays as it was.
void TestWindow::pdfStopsHalfWay_data() {
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("中止") << false;
    QTest::newRow("window closed") << true;
}

void TestWindow::pdfStopsHalfWay() {
    QFETCH(bool, closeWindow);
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    window.show();
    const QString pdf = m_dir.filePath(u"stopped.pdf"_s);
    QFile earlier(pdf);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    auto *cancel = child<QPushButton>(&window, u"cancel"_s);
    auto *progress = child<QProgressBar>(&window, u"progress"_s);
    bool sawProgress = false;
    // Has to be queued before savePdf(), which blocks until it is done. The timer fires only when
    // savePdf() processes events between pages, so the stop really comes in the middle of the
    // writing.
    QTimer::singleShot(0, &window, [&] {
        // Read before stopping, as the bar is hidden again afterwards. The maximum is the number
        // of pages, 5.
        sawProgress = progress->isVisible() && cancel->isVisible() && progress->maximum() == 5;
        if (closeWindow)
            window.close();
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QVERIFY(!window.savePdf(pdf));
    QVERIFY(sawProgress);
    QVERIFY(!progress->isVisible());
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    // The pattern also matches longer names that begin with stopped.pdf, so a partial file left
    // beside the earlier one would be noticed.
    QCOMPARE(QDir(m_dir.path()).entryList({u"stopped.pdf*"_s}), QStringList{u"stopped.pdf"_s});
}

void TestWindow::pdfWithProgress() {
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    window.show();
    const QString pdf = m_dir.filePath(u"list.pdf"_s);
    QVERIFY(window.savePdf(pdf));
    QVERIFY(!child<QProgressBar>(&window, u"progress"_s)->isVisible());
    const QStringList pages = fixture::pdfPages(pdf);
    QCOMPARE(pages.size(), 5);
    // Albums without a reading first, then by reading: 伊藤 (ｲﾄｳ) near the end.
    QVERIFY(pages.first().contains(u"追加0"_s));
    QVERIFY(pages.last().contains(u"静かな森"_s));
}

// The print path with the range a print dialog hands over, on a printer that
// writes PDF so that the pages can be read back.
void TestWindow::printsThePagesAsked() {
    ReportWindow window(m_database);
    QVERIFY(window.openDatabase());
    const QString file = m_dir.filePath(u"printed.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // The range mode and the numbers belong together. setFromTo() counts from 1, so 2 to 3 asks
    // for two of the five pages.
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    QVERIFY(printReport(*window.report(), m_database, printer).ok);
    const QStringList pages = fixture::pdfPages(file);
    QCOMPARE(pages.size(), 2);
    // The footer keeps the place in the whole report, 2 of 5 and not 1 of 2. Text read back from a
    // PDF may lose its spaces, so both spellings pass.
    QVERIFY(pages[0].contains(u"2 / 5"_s) || pages[0].contains(u"2/5"_s));
    QVERIFY(pages[1].contains(u"3 / 5"_s) || pages[1].contains(u"3/5"_s));
}

void TestWindow::unreadableDatabaseShowsOnlyAMessage() {
    ReportWindow window(m_dir.filePath(u"nowhere/ONBAKO.mdb"_s));
    QString message;
    // Queued first, because openDatabase() does not return until its message box is answered; the
    // timer runs inside the box's own event loop.
    QTimer::singleShot(0, [&] { message = answerNextMessageBox(); });
    QVERIFY(!window.openDatabase());
    QVERIFY2(message.contains(u"が見つかりません。"_s), qPrintable(message));
    QVERIFY(!window.isVisible());
}

void TestWindow::qtTextsAreJapanese() {
    // The print dialog and the page setup are Qt's own.
    QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), u"印刷"_s);
    QCOMPARE(QCoreApplication::translate("QPageSetupWidget", "Portrait"), u"縦 (ポートレート)"_s);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
