#include "formdriving.h"

#include "notako/albums/tests/albumfixture.h"
#include "notako/boundwidgets/boundgrid.h"
#include "notako/shell/formmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

void selectAllAndType(QWidget *target, const QString &text) {
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    AlbumFixture::typeText(target, text);
}

} // namespace

void FormDriving::click(const QString &form, const QString &button) {
    Form *f = FormManager::instance().form(form);
    auto *b = f ? f->findChild<QAbstractButton *>(button) : nullptr;
    if (!b)
        qFatal("no button %s on %s", qPrintable(button), qPrintable(form));
    QTest::mouseClick(b, Qt::LeftButton);
}

void FormDriving::replaceText(QWidget *box, const QString &text) {
    QWidget *target = box;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        target = combo->lineEdit();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        target = plain->viewport();
    QTest::mouseClick(target, Qt::LeftButton);
    selectAllAndType(qobject_cast<QPlainTextEdit *>(box) ? box : target, text);
}

void FormDriving::typeCell(Db::BoundGrid *grid, int row, int column, const QString &text) {
    // Scrolled into view first: a click beside the grid's rows would leave the
    // current cell where it was, and the typing would go over that one.
    const QModelIndex cell = grid->model()->index(row, column);
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    typeCurrentCell(grid, text);
}

void FormDriving::typeCurrentCell(Db::BoundGrid *grid, const QString &text) {
    // What the event loop does before a user's next key: the change notices of
    // earlier writes arrive (one over an open editor would reset its text).
    QCoreApplication::processEvents();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == grid)
        return; // the grid refused the edit (and said why)
    selectAllAndType(editor, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits and closes
}

void FormDriving::typeNewRow(Db::BoundGrid *grid, const QStringList &cells) {
    // Every row read first, as scrolling to the end does: rows read while
    // typing would come in above the new row, and the next cell typed would
    // go into one of them.
    QAbstractItemModel *model = grid->model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    const int line = model->rowCount() - 1;
    for (int column = 0; column < cells.size(); ++column)
        typeCell(grid, line, column, cells.at(column));
    QTest::keyClick(grid, Qt::Key_Down);
}
