// The cursor of a data source: opening its result, the moves, the values.
#include "datasourceimpl.h"

#include "jetsql.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Db {

using namespace Detail;

// keepChanged: controls the user changed while no row was current keep
// their values, which then go into the row being added.
void DataSource::Impl::showCurrent(bool keepChanged) {
    const std::optional<RowRef> current = currentRef();
    // While a row is added the cursor still stands on the old row, so the mode is tested as well
    // and the controls get blanks. In edit mode this reads the row's own values, not the edit
    // buffer.
    Result<QList<QVariant>> values = current && editMode != EditMode::Add
                                         ? valuesOf(*current)
                                         : Result<QList<QVariant>>(QList<QVariant>());
    for (auto &binding : bindings) {
        if (!binding->isAlive() || (keepChanged && binding->isChanged()))
            continue;
        const int f = int(fields.indexOf(binding->field()));
        // A failed read or a field that the result lacks shows as blank; the error itself is not
        // passed on from here.
        binding->show(values.ok() && f >= 0 && f < values.value().size() ? values.value().at(f)
                                                                         : QVariant());
    }
}

// Moves the cursor, with the rows loaded as far as the move needs.
Status DataSource::Impl::stepNext() {
    if (where == Where::AfterLast)
        return noCurrentRow();
    int next;
    bool nextInTail = inTail;
    if (where == Where::BeforeFirst) {
        nextInTail = false;
        next = 0;
    } else {
        // After a removal the following row has moved up into the freed index. With index 2 of
        // five rows removed, the old row 3 now stands at 2, so the next row is index itself and
        // not index + 1.
        next = where == Where::Removed ? index : index + 1;
    }
    if (!nextInTail) {
        // Keys are read only when the move runs off those already loaded. A failed read returns
        // before setCursor(), so the cursor stays where it was.
        if (size_t(next) >= front.size() && !complete())
            if (Status status = loadKeys(PageSize); !status)
                return status;
        if (size_t(next) < front.size()) {
            setCursor(Where::OnRow, false, next);
            return Status::success();
        }
        // The front part is exhausted, so the walk goes on with the first row of the tail. With
        // three rows in front, the step from index 2 gives next = 3, which is not below 3, and
        // lands on tail index 0.
        nextInTail = true;
        next = 0;
    }
    if (size_t(next) < tail.size())
        setCursor(Where::OnRow, true, next);
    else
        setCursor(Where::AfterLast, false, 0);
    return Status::success();
}

Status DataSource::Impl::stepPrevious() {
    if (where == Where::BeforeFirst)
        return noCurrentRow();
    if (where == Where::AfterLast) {
        return stepLast(true);
    }
    // This holds after a removal as well: the row before the freed index has not moved.
    const int previous = index - 1;
    if (inTail && previous >= 0) {
        setCursor(Where::OnRow, true, previous);
        return Status::success();
    }
    // The cursor leaves the tail at its first row. The row before it is the last one in front,
    // which may not have been reached yet, so the end is loaded before front.size() is used.
    if (inTail) {
        if (Status status = loadFromTheEnd(PageSize); !status)
            return status;
        if (!front.empty())
            setCursor(Where::OnRow, false, int(front.size()) - 1);
        else
            setCursor(Where::BeforeFirst, false, 0);
        return Status::success();
    }
    if (previous >= 0)
        setCursor(Where::OnRow, false, previous);
    else
        setCursor(Where::BeforeFirst, false, 0);
    return Status::success();
}

Status DataSource::Impl::stepFirst() {
    if (front.empty() && !complete())
        if (Status status = loadKeys(PageSize); !status)
            return status;
    // With nothing in front, a row appended through this source can still be the first one.
    if (!front.empty())
        setCursor(Where::OnRow, false, 0);
    else if (!tail.empty())
        setCursor(Where::OnRow, true, 0);
    else
        return noCurrentRow();
    return Status::success();
}

Status DataSource::Impl::stepLast(bool fromAfterLast) {
    // The last row is the last of the result: the keys still unread come
    // first, but a table's own appends stand after all its rows anyway, so a
    // long table (every track) is not read to reach the row just added.
    if (mode != Mode::Table || tail.empty())
        if (Status status = loadFromTheEnd(PageSize); !status)
            return status;
    if (!tail.empty()) {
        setCursor(Where::OnRow, true, int(tail.size()) - 1);
        return Status::success();
    }
    if (!front.empty()) {
        setCursor(Where::OnRow, false, int(front.size()) - 1);
        return Status::success();
    }
    // Stepping back from after-last in an empty result leaves the cursor before-first, although
    // the call still reports that there is no row. A plain moveLast() leaves the cursor alone.
    if (fromAfterLast)
        setCursor(Where::BeforeFirst, false, 0);
    return noCurrentRow();
}

DataSource::DataSource(const QString &name, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this)) {
    setObjectName(name);
}

DataSource::~DataSource() {
    // The watches are cut in the body because d is destroyed right after it, and nothing may call
    // into it from then on.
    QObject::disconnect(d->changeWatch);
    QObject::disconnect(d->rollbackWatch);
}

void DataSource::setDatabaseName(const QString &path) {
    m_databaseName = path;
}
void DataSource::setRecordSource(const QString &recordSource) {
    // The new source and its parameters take effect at the next refresh(). Clearing them here sets
    // the order of calls: setRecordSource() first, then setParameters().
    m_recordSource = recordSource;
    d->parameters.clear();
}
void DataSource::setParameters(const QVariantList &parameters) {
    d->parameters = parameters;
}

Status DataSource::refresh() {
    if (d->mode != Mode::Closed)
        if (Status status = writePendingEdits(); !status)
            return status; // nothing typed is dropped with the old result
    // The new result is opened beside the old one, which stays on failure.
    Impl::ResultState previous = d->takeResult();
    Status status = d->openConnection(m_databaseName);
    if (status)
        status = d->checkParameters(m_recordSource);
    // Each step runs only if the one before it succeeded, so the status tested below is that of
    // the first failure.
    if (status) {
        status = isTableName(m_recordSource) ? d->openTable(m_recordSource)
                                             : d->openStatement(m_recordSource);
    }
    if (!status) {
        d->putResult(std::move(previous));
        return status;
    }
    ++m_refreshCount;
    if (d->visibleCount() > 0 || !d->tail.empty())
        d->setCursor(Impl::Where::OnRow, false, 0);
    // Views rebuild on the new result before the controls are filled and the current row is
    // announced; in the other order they would look up the new row in their old contents.
    emit resultReset();
    d->showCurrent();
    emit currentRowChanged();
    return status;
}

Status DataSource::close() {
    // Unlike refresh(), closing goes on when the edits could not be written: the result is
    // released anyway and the caller learns of the failure from the returned status.
    Status status = writePendingEdits();
    (void)d->takeResult();
    QObject::disconnect(d->changeWatch);
    QObject::disconnect(d->rollbackWatch);
    d->connection.reset();
    emit resultReset();
    return status;
}

bool DataSource::isOpen() const {
    return d->mode != Mode::Closed;
}
bool DataSource::isReadOnly() const {
    // A closed source counts as read-only, so addNew() and setField() refuse on it without a test
    // of their own.
    return d->mode == Mode::Snapshot || d->mode == Mode::Closed;
}

int DataSource::fieldCount() const {
    return int(d->fields.size());
}
QString DataSource::fieldName(int column) const {
    return d->fields.value(column);
}
int DataSource::fieldIndex(const QString &name) const {
    // An exact match wins over one that differs in case. With fields "id" and "ID", asking for
    // "ID" gives 1, while "Id" matches neither exactly and gives 0, the first that fits.
    const int exact = int(d->fields.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DataSource::bof() const {
    // In an empty result bof() and eof() are both true, wherever the cursor stands.
    return d->where == Impl::Where::BeforeFirst || (d->front.empty() && d->tail.empty());
}
bool DataSource::eof() const {
    return d->where == Impl::Where::AfterLast || (d->front.empty() && d->tail.empty());
}
bool DataSource::hasCurrentRow() const {
    return d->where == Impl::Where::OnRow || d->editMode == Impl::EditMode::Add;
}
int DataSource::currentRow() const {
    // addNew() does not move the cursor, so during an append this is still the row that was
    // current before, or -1 if there was none, even though hasCurrentRow() is true.
    if (d->where != Impl::Where::OnRow)
        return -1;
    return d->unifiedIndex();
}
int DataSource::rowCount() const {
    return d->visibleCount();
}
bool DataSource::canFetchMore() const {
    // Once the end is known, so is every row, read or not.
    return d->mode != Mode::Closed && !d->complete() && !d->front.endKnown();
}

void DataSource::fetchMore() {
    (void)withRowsRead([this] { return d->loadKeys(PageSize); });
}

void DataSource::fetchAll() {
    (void)withRowsRead([this] { return d->loadFromTheEnd(PageSize); });
}

// Members read join those read before, ahead of own appends; own appends
// join the end.
Status DataSource::withRowsRead(const std::function<Status()> &step) {
    // The sizes before the step tell which rows are new. If front grows from 100 to 150, rows 100
    // to 149 are announced; if a tail of 2 then grows, its first new row is 150 + 2 = 152. Rows
    // are announced even when the step fails, because they are already in the lists.
    const int front = int(d->front.size());
    const int tail = int(d->tail.size());
    Status status = step();
    if (int(d->front.size()) > front)
        emit rowsAppended(front, int(d->front.size()) - 1);
    if (int(d->tail.size()) > tail)
        emit rowsAppended(int(d->front.size()) + tail, rowCount() - 1);
    return status;
}

Status DataSource::moveWith(const std::function<Status()> &step) {
    if (d->mode == Mode::Closed)
        return Status::failure(Status::Kind::NotOpen, u"レコードセットが開かれていません。"_s);
    if (Status status = writePendingEdits(); !status)
        return status;
    // The controls are shown again after a failed step too, since a step can change the cursor and
    // still fail, as stepping back from after-last in an empty result does.
    Status status = withRowsRead(step);
    d->showCurrent();
    emit currentRowChanged();
    return status;
}

Status DataSource::moveFirst() {
    return moveWith([this] { return d->stepFirst(); });
}
Status DataSource::movePrevious() {
    return moveWith([this] { return d->stepPrevious(); });
}
Status DataSource::moveNext() {
    return moveWith([this] { return d->stepNext(); });
}
Status DataSource::moveLast() {
    return moveWith([this] { return d->stepLast(); });
}
Status DataSource::moveTo(int row) {
    // Asking for the row that is already current leaves it untouched, pending edits included.
    // During an append currentRow() is the old row, so the move must run in order to store the new
    // one.
    if (row == currentRow() && d->editMode != Impl::EditMode::Add)
        return Status::success();
    return moveWith([this, row] {
        // The bounds are tested inside the step, after the pending edits were written, because
        // storing an added row changes the number of rows.
        if (row < 0 || row >= rowCount())
            return noCurrentRow();
        // Rows are numbered through front and then tail: with ten rows in front, row 12 is tail
        // index 2.
        const bool tailRow = size_t(row) >= d->front.size();
        d->setCursor(Impl::Where::OnRow, tailRow, tailRow ? row - int(d->front.size()) : row);
        return Status::success();
    });
}

Result<QVariant> DataSource::value(int column) const {
    // An edit or append in progress answers from its buffer, so the caller sees values that are
    // not stored yet.
    if (d->editMode != Impl::EditMode::None && column >= 0 && column < d->buffer.size())
        return d->buffer.at(column);
    const std::optional<Impl::RowRef> current = d->currentRef();
    if (!current)
        return noCurrentRow();
    if (column < 0 || column >= fieldCount())
        return Status::failure(Status::Kind::NoSuchField, u"項目 %1 がありません。"_s.arg(column));
    Result<QList<QVariant>> values = d->valuesOf(*current);
    if (!values)
        return values.status();
    return values.value().at(column);
}

Result<QVariant> DataSource::value(const QString &field) const {
    const int column = fieldIndex(field);
    if (column < 0)
        return Status::failure(Status::Kind::NoSuchField, u"項目 %1 がありません。"_s.arg(field));
    return value(column);
}

Result<QVariant> DataSource::valueAt(int row, int column) const {
    const std::optional<Impl::RowRef> ref = d->refAt(row);
    if (!ref || column < 0 || column >= fieldCount())
        return noCurrentRow();
    // Only Edit reads the buffer. During an append currentRow() is the old row while the buffer
    // belongs to the new one, so the old row must show its stored values.
    if (row == currentRow() && d->editMode == Impl::EditMode::Edit)
        return d->buffer.at(column);
    Result<QList<QVariant>> values = d->valuesOf(*ref);
    if (!values)
        return values.status();
    return values.value().at(column);
}

} // namespace Db
