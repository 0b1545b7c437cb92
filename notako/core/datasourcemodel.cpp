/*
 * Shows the rows of a data source in Qt views and turns typing in a cell into an edit of the
 * source. Lines stand in a fixed order: the source's rows, the row being added, the empty new-row
 * line. m_rowCount is what the views were last told, expectedRowCount() what the source now calls
 * for; the slots on the source's signals close the gap with Qt's begin and end calls. setData()
 * goes the other way and moves the source to the edited row before it writes, because setField()
 * takes no row number.
 */
#include "datasourcemodel.h"

#include "dateformat.h"
#include "failurereport.h"

using namespace Qt::StringLiterals;

namespace Db {

DataSourceModel::DataSourceModel(DataSource *source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source) {
    connect(source, &DataSource::resultReset, this, &DataSourceModel::resetFromSource);
    connect(source, &DataSource::rowsAppended, this, &DataSourceModel::insertSourceRows);
    connect(source, &DataSource::currentRowChanged, this, &DataSourceModel::syncRowCount);
    connect(source, &DataSource::valuesChanged, this, &DataSourceModel::syncRowCount);
    // A removal comes in two halves, so the views hear of it before the row goes. The count must
    // drop between them: otherwise syncRowCount() after endRemoveRows() would find one line too
    // many and remove another.
    connect(source, &DataSource::rowAboutToBeRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --m_rowCount;
    });
    connect(source, &DataSource::rowRemoved, this, [this] {
        endRemoveRows();
        syncRowCount();
    });
    resetFromSource();
}

void DataSourceModel::setColumns(const QList<GridColumn> &columns) {
    beginResetModel();
    m_columns = columns;
    m_autoColumns = columns.isEmpty();
    endResetModel();
}

void DataSourceModel::setAllowAddNew(bool allow) {
    m_allowAddNew = allow;
    resetFromSource();
}

bool DataSourceModel::isNewRowLine(int row) const {
    return m_allowAddNew && row == m_rowCount - 1;
}

int DataSourceModel::expectedRowCount() const {
    // m_source is a QPointer and turns null when the source is destroyed. With 5 rows, one more
    // being added and new rows allowed, the result is 7.
    if (!m_source)
        return 0;
    return m_source->rowCount() + (m_source->isAdding() ? 1 : 0) + (m_allowAddNew ? 1 : 0);
}

void DataSourceModel::resetFromSource() {
    // Keeps canFetchMore(), fetchMore() and insertSourceRows() from adding rows while the views
    // handle the reset; Qt does not allow an insert inside one.
    m_resetting = true;
    beginResetModel();
    if (m_autoColumns && m_source) {
        m_columns.clear();
        for (int i = 0; i < m_source->fieldCount(); ++i)
            m_columns.append({m_source->fieldName(i), m_source->fieldName(i), 100, Qt::AlignLeft,
                              GridColumn::Format::AsStored});
    }
    m_rowCount = expectedRowCount();
    m_markedRow = -1; // every selector is read again
    endResetModel();
    m_resetting = false;
}

// Rows read later join those read before, ahead of the rows appended through
// the source and the lines that follow them.
void DataSourceModel::insertSourceRows(int first, int last) {
    // The gap caps the insert, so rows that an earlier sync has counted are not announced twice.
    // Example: 100 rows read, 1 own append and the new-row line make 102; when rows 100 to 149
    // arrive, 152 are expected, and 50 lines go in at 100.
    const int added = qMin(last - first + 1, expectedRowCount() - m_rowCount);
    const int extraLines = (m_source && m_source->isAdding() ? 1 : 0) + (m_allowAddNew ? 1 : 0);
    if (added > 0 && !m_resetting) {
        const int at = qBound(0, first, qMax(0, m_rowCount - extraLines));
        beginInsertRows({}, at, at + added - 1);
        m_rowCount += added;
        endInsertRows();
    }
    syncRowCount();
}

// Rows come and go at the end (starting or dropping a new row), except for
// reads and deletes, which insertSourceRows and rowRemoved handle.
void DataSourceModel::syncRowCount() {
    const int expected = expectedRowCount();
    const int tailLines = m_allowAddNew ? 1 : 0;
    if (expected > m_rowCount) {
        const int first = m_rowCount - tailLines;
        beginInsertRows({}, first, first + expected - m_rowCount - 1);
        m_rowCount = expected;
        endInsertRows();
    } else if (expected < m_rowCount) {
        const int first = expected - tailLines;
        beginRemoveRows({}, first, first + m_rowCount - expected - 1);
        m_rowCount = expected;
        endRemoveRows();
    }
    if (m_rowCount > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
    // Only the marked rows change their selector: a header told of a million
    // rows looks at each of them.
    const int marked = !m_source              ? -1
                       : m_source->isAdding() ? m_source->rowCount()
                                              : m_source->currentRow();
    // The line that loses its mark, the one that gains it, and the new-row line, which may have
    // moved.
    for (const int row : {m_markedRow, marked, m_allowAddNew ? m_rowCount - 1 : -1})
        if (row >= 0 && row < m_rowCount)
            emit headerDataChanged(Qt::Vertical, row, row);
    m_markedRow = marked;
}

int DataSourceModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSourceModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DataSourceModel::fieldOf(int column) const {
    return m_source ? m_source->fieldIndex(m_columns.value(column).field) : -1;
}

QVariant DataSourceModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !m_source)
        return {};
    const GridColumn &column = m_columns.at(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int field = fieldOf(index.column());
    const int row = index.row();
    if (field < 0 || isNewRowLine(row))
        return {};
    Result<QVariant> value = row < m_source->rowCount()
                                 ? m_source->valueAt(row, field)
                                 : m_source->value(field); // the row being added
    // A row found deleted keeps its line and shows a marker in its cells; other failures leave the
    // cell empty.
    if (!value)
        return value.status().kind() == Status::Kind::RowDeleted ? u"#削除済み"_s : QVariant();
    if (column.format == GridColumn::Format::LongDate)
        return longDateText(value.value());
    return value.value().isNull() ? QVariant() : QVariant(value.value().toString());
}

bool DataSourceModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::EditRole || m_readOnly || !m_source)
        return false;
    const GridColumn &column = m_columns.at(index.column());
    if (column.locked)
        return false;
    const QString text = value.toString();
    // An emptied cell is stored as null, not as an empty text.
    QVariant stored = text.isEmpty() ? QVariant() : QVariant(text);
    if (column.format == GridColumn::Format::LongDate && !text.isEmpty()) {
        const std::optional<QDate> date = parseDate(text);
        if (!date) {
            emit inputRejected(column.caption, text);
            reportLater(u"「%1」は日付として読めません。"_s.arg(text) + u"\r\n"_s +
                        u"2026年12月20日 や 2026/12/20 のように入力して下さい。"_s);
            return false;
        }
        // Dates are stored in ISO form however they were typed: 2026/12/20 becomes 2026-12-20.
        stored = date->toString(Qt::ISODate);
    }
    const int row = index.row();
    Status status = Status::success();
    // Typing in the new-row line starts a row; typing in another row makes that row current first.
    // The current row and the row being added need neither. If this step fails, setField() is not
    // tried.
    if (isNewRowLine(row))
        status = m_source->addNew();
    else if (row < m_source->rowCount() && row != m_source->currentRow())
        status = m_source->moveTo(row);
    if (status)
        status = m_source->setField(column.field, stored);
    if (!status) {
        if (status.kind() == Status::Kind::InvalidValue)
            emit inputRejected(column.caption, text);
        reportLater(status.message());
        return false;
    }
    syncRowCount();
    return true;
}

// After the cell editor has closed, so the box does not interrupt it.
void DataSourceModel::reportLater(const QString &message) {
    // With this object as the context, Qt drops the call if the model is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [message] { reportFailure(message); }, Qt::QueuedConnection);
}

Qt::ItemFlags DataSourceModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The row plays no part here, so the new-row line can be edited too; that is how typing there
    // reaches setData().
    if (!m_readOnly && !m_columns.value(index.column()).locked)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_columns.value(section).caption;
    // Record selectors: the current row, the row being edited, the new-row line.
    if (isNewRowLine(section))
        return u"*"_s;
    if (!m_source)
        return {};
    // While a row is added, the user is on it: it alone is marked.
    if (m_source->isAdding())
        return section == m_source->rowCount() ? u"✎"_s : QString();
    if (section != m_source->currentRow())
        return QString();
    return m_source->hasPendingEdits() ? u"✎"_s : u"▶"_s;
}

bool DataSourceModel::canFetchMore(const QModelIndex &parent) const {
    // Views ask while they handle a reset; they ask again once it is over.
    return !m_resetting && !parent.isValid() && m_source && m_source->canFetchMore();
}

void DataSourceModel::fetchMore(const QModelIndex &parent) {
    // Inserts no lines itself; they are added when the source signals the rows it has read.
    if (!m_resetting && !parent.isValid() && m_source)
        m_source->fetchMore();
}

} // namespace Db
