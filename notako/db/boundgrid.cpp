#include "boundgrid.h"

#include "failurereport.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace db {

namespace {

// Typing in a cell is typing in the grid: every cell editor reports its keys
// to the grid.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->installEventFilter(this->parent());
        return editor;
    }
};

} // namespace

BoundGrid::BoundGrid(const QString &name, QWidget *parent)
    : QTableView(parent) {
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    setItemDelegate(new CellDelegate(this));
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
        for (int i = 0; i < cols.size(); ++i)
            setColumnWidth(i, cols.at(i).widthPixels);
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

// Shows the source's current row as the grid's current row.
void BoundGrid::followSource() {
    if (!m_model || !m_model->source() || m_following)
        return;
    DataSource *source = m_model->source();
    const int row = source->isAdding() ? source->rowCount() : source->currentRow();
    const int column = qMax(0, currentIndex().column());
    m_following = true;
    if (row >= 0 && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row, column));
    m_following = false;
    viewport()->update();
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
    // Ctrl+End goes to the last row of the result, not of the rows read so far;
    // the rest is read by key alone.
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

} // namespace db
