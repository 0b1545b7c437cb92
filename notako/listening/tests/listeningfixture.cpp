/*
 * Gives the listening tests their forms, rows and input. Rows are written and read with plain SQL,
 * past the forms, so a test can check what a form stored without relying on that form. Typing goes
 * through the real cell editor with simulated keys and clicks.
 */
#include "listeningfixture.h"

#include "notako/boundwidgets/boundgrid.h"
#include "notako/core/periodkey.h"
#include "notako/listening/registerforms.h"
#include "notako/shell/processvalues.h"
#include "notako/shell/twips.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {
// Doubles inner quotes, so a'b becomes 'a''b'. Empty text becomes the bare word NULL, so an empty
// string cannot be stored this way.
QString quoted(const QString &text) {
    if (text.isEmpty())
        return u"NULL"_s;
    return u'\'' + QString(text).replace(u'\'', u"''"_s) + u'\'';
}
} // namespace

ListeningFixture::ListeningFixture() {
    Listening::registerForms();
}

qint64 ListeningFixture::addAlbum(const QString &title, const QString &artist) const {
    // Both values go into one arg call, which replaces in a single pass: a title containing "%2"
    // is not filled in again.
    dir->exec(u"INSERT INTO 音楽コレクション (タイトル, アーティスト名) VALUES (%1, %2)"_s.arg(
        quoted(title), quoted(artist)));
    // Takes the largest number to be the row just inserted, which fits a column that counts
    // upwards.
    return dir->scalar(u"SELECT max(アルバムID) FROM 音楽コレクション"_s).toLongLong();
}

void ListeningFixture::addListening(qint64 album, const QString &date, const QString &key) const {
    dir->exec(u"INSERT INTO 視聴日 (日付, アルバムID, 日付ID) VALUES (%1, %2, %3)"_s.arg(
        quoted(date), QString::number(album), quoted(key)));
}

void ListeningFixture::addTotal(qint64 album, const QString &key, qint64 total) const {
    dir->exec(u"INSERT INTO 視聴合計 (アルバムID, 日付ID, 合計) VALUES (%1, %2, %3)"_s.arg(
        QString::number(album), quoted(key), QString::number(total)));
}

QString ListeningFixture::totals(qint64 album) const {
    // Rows with the same key are ordered by ID, so duplicates come out in a fixed order.
    return dir->column(u"SELECT coalesce(日付ID, '<null>') || ':' || 合計 FROM 視聴合計 "
                       u"WHERE アルバムID = %1 ORDER BY 日付ID, ID"_s.arg(album));
}

QString ListeningFixture::listenings(qint64 album) const {
    return dir->column(u"SELECT coalesce(日付, '<null>') || '/' || coalesce(日付ID, '<null>') "
                       u"FROM 視聴日 WHERE アルバムID = %1 ORDER BY ID"_s.arg(album));
}

Form *ListeningFixture::openRegister(qint64 album, const QString &title, const QString &artist) {
    ProcessValues::SelectedAlbumId = album;
    ProcessValues::SelectedAlbumTitle = title;
    ProcessValues::SelectedArtistName = artist;
    return show(u"CD_CICYO"_s);
}

void ListeningFixture::typeIntoCurrentCell(Db::BoundGrid *grid, const QString &text) {
    // What the event loop does before a user's next key: the change notices
    // of earlier writes arrive (one over an open editor would reset its text).
    QCoreApplication::processEvents();
    grid->setFocus();
    // F2 opens the editor, which then holds the focus; on a locked cell none opens and the check
    // below stops the typing.
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The cell editor commits and closes once the event loop runs.
    QTRY_VERIFY(QApplication::focusWidget() != editor);
}

void ListeningFixture::typeIntoCell(Db::BoundGrid *grid, int row, int column, const QString &text) {
    const QModelIndex index = grid->model()->index(row, column);
    // The click is aimed at viewport coordinates, so the cell has to be scrolled into view first.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    typeIntoCurrentCell(grid, text);
}

void ListeningFixture::verifyPlace(const QString &form, const QString &name,
                                   const QRect &twips) const {
    auto *control = child<QWidget>(form, name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(),
             Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height()));
}

QString ListeningFixture::keyOf(int year) {
    return Listening::PeriodKey(QDate(year, 6, 1)).value_or(QString());
}
