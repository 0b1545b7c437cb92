#include "boundgrid.h"

#include "notako/core/failurereport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace Db {

namespace {

// Typing in a cell is typing in the grid: every cell editor reports its keys
// to the grid. Tab in a cell editor keeps what was typed and leaves the grid,
// as Tab on the grid itself does.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(BoundGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->installEventFilter(m_grid);
        return editor;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *editor = qobject_cast<QWidget *>(watched);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                m_grid->leaveByTab(key->key() == Qt::Key_Tab &&
                                   !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    BoundGrid *m_grid;
};

// The captions fit their designed widths at one size for the whole heading
// line: the cells' size when they can, else the largest smaller one that
// fits them all (down to a size still readable).
QFont headingFont(const QHeaderView *header, const QFont &cells, const QList<GridColumn> &columns,
                  const QList<int> &widths) {
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QFont font = cells;
    for (qreal size = cells.pointSizeF(); size >= 6.0; size -= 0.25) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (int i = 0; fits && i < columns.size(); ++i)
            fits = metrics.horizontalAdvance(columns.at(i).caption) + margins <= widths.value(i);
        if (fits)
            break;
    }
    return font;
}

} // namespace

BoundGrid::BoundGrid(const QString &name, QWidget *parent)
    : QTableView(parent) {
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab and Shift+Tab go on to the next control of the form; the arrows,
    // Page Up/Down and Home/End move inside the grid.
    setTabKeyNavigation(false);
    // The corner over the record selectors selects nothing in a grid of one
    // current cell.
    setCornerButtonEnabled(false);
    if (auto *corner = findChild<QAbstractButton *>())
        corner->setAccessibleName(u"見出し"_s);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setGridStyle(Qt::SolidLine);
    setStyleSheet(u"QTableView { gridline-color: #808080; }"_s);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &BoundGrid::headingClicked);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget *, QWidget *now) { focusMoved(now); });
    setItemDelegate(new CellDelegate(this));
}

BoundGrid::~BoundGrid() {
    disconnect(m_focusWatch);
}

void BoundGrid::bind(DataSource *source, const QList<GridColumn> &columns, Options options) {
    m_model = new DataSourceModel(source, this);
    m_model->setColumns(columns);
    m_model->setReadOnly(options.readOnly);
    m_model->setAllowAddNew(options.allowAddNew);
    setModel(m_model);
    setEditTriggers(options.readOnly
                        ? NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setVisible(options.recordSelectors);
    verticalHeader()->setFixedWidth(options.recordSelectors ? 16 : 0);
    auto applyWidths = [this] {
        const QList<GridColumn> &cols = m_model->columns();
        QList<int> widths;
        for (int i = 0; i < cols.size(); ++i) {
            setColumnWidth(i, cols.at(i).widthPixels);
            widths << columnWidth(i);
        }
        // The viewport paints the headings; a style sheet fixed its font already.
        const QFont headings = headingFont(horizontalHeader(), font(), cols, widths);
        horizontalHeader()->setFont(headings);
        horizontalHeader()->viewport()->setFont(headings);
    };
    applyWidths();
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, applyWidths] {
        applyWidths();
        followSource();
    });
    connect(source, &DataSource::currentRowChanged, this, &BoundGrid::followSource);
    connect(source, &DataSource::editsWanted, this, &BoundGrid::commitOpenEditor);
    // While rows go, the view picks another current row by itself: that is no
    // move of the user's.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { m_following = true; });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_following = false;
        followSource();
    });
    followSource();
}

// Shows the source's current row as the grid's current row: the current
// cell while the grid holds the focus, else that cell selected only.
void BoundGrid::followSource() {
    if (!m_model || !m_model->source() || m_following)
        return;
    DataSource *source = m_model->source();
    const int row = source->isAdding() ? source->rowCount() : source->currentRow();
    if (currentIndex().isValid())
        m_column = currentIndex().column();
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex cell = m_model->index(row, qMin(m_column, m_model->columnCount() - 1));
        if (holdsFocus()) {
            setCurrentIndex(cell);
        } else {
            selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect);
            // A current index would scroll there by itself; the row a button
            // moved to must be in sight all the same.
            scrollTo(cell);
        }
    }
    m_following = false;
    viewport()->update();
}

QModelIndex BoundGrid::currentCell() const {
    if (currentIndex().isValid() || !selectionModel())
        return currentIndex();
    return selectionModel()->selectedIndexes().value(0);
}

bool BoundGrid::holdsFocus() const {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// A screen reader hears of one focused cell in a window: a grid without the
// focus keeps its current cell selected, but not current.
void BoundGrid::focusMoved(QWidget *now) {
    if (!now || now->window() != window() || holdsFocus() || !currentIndex().isValid() ||
        state() == EditingState)
        return;
    m_column = currentIndex().column();
    m_following = true;
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_following = false;
    followSource();
}

void BoundGrid::focusInEvent(QFocusEvent *event) {
    // The current cell comes back first, so that coming in is no move (Qt's
    // view would make the first row current).
    followSource();
    QTableView::focusInEvent(event);
}

void BoundGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous); // commits an open cell editor first
    if (m_following || !m_model || !current.isValid())
        return;
    if (current.row() != previous.row() && m_model->source() && !moveSourceTo(current.row()))
        return;
    emit currentCellMoved();
}

void BoundGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QList<int> &roles) {
    // The base class would put the stored value into an open cell editor,
    // over what the user is typing there; the cells are only repainted.
    if (state() == EditingState) {
        viewport()->update();
        return;
    }
    QTableView::dataChanged(topLeft, bottomRight, roles);
}

bool BoundGrid::moveSourceTo(int row) {
    DataSource *source = m_model->source();
    const bool wasAdding = source->isAdding();
    Status moved = Status::success();
    // The grid stays where the user went; the source follows it.
    m_following = true;
    if (m_model->isNewRowLine(row)) {
        moved = source->writePendingEdits();
        // Storing a new row brings the source back to the row it was on before;
        // the new row, last of all, is the one next to the user.
        if (moved && wasAdding)
            moved = source->moveLast();
    } else if (row < source->rowCount()) {
        moved = source->moveTo(row);
    }
    m_following = false;
    if (moved)
        return true;
    // Stay on the row left, with what was typed, and say why.
    followSource();
    reportFailure(u"入力した内容を保存出来ませんでした。"_s + u"\r\n"_s + moved.message());
    return false;
}

void BoundGrid::commitOpenEditor() {
    if (m_committing || state() != EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    m_committing = true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_committing = false;
}

bool BoundGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    // Typing into the new-row line starts the new row, which the bound controls
    // then belong to (a form may fill them from its key and mouse events).
    // Moving onto the line (Tab from the last cell) starts nothing.
    if (m_model && index.isValid() && m_model->isNewRowLine(index.row()) &&
        !m_model->source()->isAdding()) {
        if (trigger == AllEditTriggers || !(editTriggers() & trigger))
            return false;
        if (Status added = m_model->source()->addNew(); !added) {
            reportFailure(u"入力した内容を保存出来ませんでした。"_s + u"\r\n"_s + added.message());
            return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

void BoundGrid::leaveByTab(bool forward) {
    QTableView::focusNextPrevChild(forward);
}

bool BoundGrid::typesIntoCell(const QKeyEvent *event) {
    if (event->key() == Qt::Key_F2)
        return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

void BoundGrid::keyPressEvent(QKeyEvent *event) {
    // Escape outside a cell editor gives up a row begun in the new-row line.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_model &&
        m_model->source() && m_model->source()->isAdding()) {
        m_model->source()->restoreBoundControls();
        emit keyPressed(event);
        return;
    }
    // Ctrl+End goes to the last row of the result, not of the rows read so far.
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier) && m_model &&
        m_model->source())
        m_model->source()->fetchAll();
    QTableView::keyPressEvent(event);
    emit keyPressed(event);
}

void BoundGrid::mousePressEvent(QMouseEvent *event) {
    QTableView::mousePressEvent(event);
    emit mousePressed();
}

bool BoundGrid::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && watched->parent() == viewport())
        emit keyPressed(static_cast<QKeyEvent *>(event));
    return QTableView::eventFilter(watched, event);
}

} // namespace Db
