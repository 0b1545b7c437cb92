// The writes of a data source: its edit buffer, append, update and delete,
// and the controls bound to it.
#include "datasourceimpl.h"

#include "jetsql.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Db {

using namespace Detail;

Status DataSource::addNew() {
    // A row is added to one table, so a result over a join can be edited but not appended to.
    if (isReadOnly() || d->baseTables.size() != 1)
        return readOnly();
    // Controls changed while no row is current go into the new row.
    if (d->where == Impl::Where::OnRow || d->editMode != Impl::EditMode::None)
        if (Status status = writePendingEdits(); !status)
            return status;
    // Saved after the pending edits are written: if those were an earlier append, storing it has
    // just put the cursor back, and that is the position to return to.
    d->beforeAdd = {d->where, d->inTail, d->index};
    d->editMode = Impl::EditMode::Add;
    d->buffer = QList<QVariant>(fieldCount());
    d->changed = QList<bool>(fieldCount(), false);
    d->showCurrent(true);
    emit currentRowChanged();
    return Status::success();
}

bool DataSource::isAdding() const {
    return d->editMode == Impl::EditMode::Add;
}

Status DataSource::setField(int column, const QVariant &value) {
    if (isReadOnly())
        return readOnly();
    if (column < 0 || column >= fieldCount())
        return Status::failure(Status::Kind::NoSuchField, u"項目 %1 がありません。"_s.arg(column));
    // A column that comes from no table has nowhere to be stored, and keys are not changed through
    // the buffer.
    if (d->origins.at(column).table < 0 || d->origins.at(column).key)
        return readOnly();
    // The value is converted before an edit begins, so a refused value leaves the source out of
    // edit mode and the buffer unchanged.
    const Result<QVariant> typed = d->storedValue(column, value);
    if (!typed)
        return typed.status();
    // The first field set starts the edit with a copy of the whole stored row; later calls change
    // that same buffer. During an append the blank buffer from addNew() is used and no row is
    // read.
    if (d->editMode == Impl::EditMode::None) {
        const std::optional<Impl::RowRef> current = d->currentRef();
        if (!current)
            return noCurrentRow();
        Result<QList<QVariant>> values = d->valuesOf(*current);
        if (!values)
            return values.status();
        d->editMode = Impl::EditMode::Edit;
        d->buffer = values.value();
        d->changed = QList<bool>(fieldCount(), false);
    }
    d->buffer[column] = typed.value();
    d->changed[column] = true;
    return Status::success();
}

Status DataSource::setField(const QString &field, const QVariant &value) {
    const int column = fieldIndex(field);
    if (column < 0)
        return Status::failure(Status::Kind::NoSuchField, u"項目 %1 がありません。"_s.arg(field));
    return setField(column, value);
}

Status DataSource::update() {
    // With nothing to store this succeeds on a current row, which lets saveBoundControls() call it
    // even if no control had changed.
    if (d->editMode == Impl::EditMode::None)
        return d->currentRef() ? Status::success() : noCurrentRow();
    if (d->editMode == Impl::EditMode::Add) {
        // The views learn of the stored row once it is no longer being added.
        Status stored = withRowsRead([this] {
            Status status = d->insertBuffer();
            // On failure the mode and the buffer stay, so the append can be tried again or
            // cancelled.
            if (status) {
                d->dropEdit();
                d->setCursor(d->beforeAdd.where, d->beforeAdd.inTail, d->beforeAdd.index);
            }
            return status;
        });
        if (!stored)
            return stored;
        d->showCurrent();
        emit currentRowChanged();
        return Status::success();
    }
    const std::optional<Impl::RowRef> current = d->currentRef();
    if (!current)
        return noCurrentRow();
    // The edit is dropped only after the write succeeded; a failure returns with the buffer
    // intact.
    if (Status status = d->updateBuffer(d->keysOf(*current)); !status)
        return status;
    d->dropEdit();
    ++d->generation;
    emit valuesChanged();
    return Status::success();
}

// Drops the buffer and, after an append, returns to the earlier row. The bound controls are not
// filled again here; restoreBoundControls() does that too.
void DataSource::cancelUpdate() {
    const bool wasAdding = d->editMode == Impl::EditMode::Add;
    d->dropEdit();
    if (wasAdding) {
        d->setCursor(d->beforeAdd.where, d->beforeAdd.inTail, d->beforeAdd.index);
        emit currentRowChanged();
    }
    emit valuesChanged();
}

bool DataSource::hasUnplacedChanges() const {
    if (d->where == Impl::Where::OnRow || d->editMode != Impl::EditMode::None)
        return false;
    for (const auto &binding : d->bindings)
        if (binding->isAlive() && binding->isEditable() && binding->isChanged())
            return true;
    return false;
}

bool DataSource::hasPendingEdits() const {
    if (d->editMode != Impl::EditMode::None)
        return true;
    if (d->where != Impl::Where::OnRow)
        return false; // changed controls have no row to go to, unless one is added
    for (const auto &binding : d->bindings)
        if (binding->isAlive() && binding->isChanged())
            return true;
    return false;
}

Status DataSource::remove() {
    // A row being added is not in the database yet, so removing it means giving up the append.
    if (d->editMode == Impl::EditMode::Add) {
        restoreBoundControls();
        return Status::success();
    }
    const std::optional<Impl::RowRef> current = d->currentRef();
    if (!current)
        return noCurrentRow();
    if (isReadOnly())
        return readOnly();
    // The row leaves the database before it leaves the lists, so an error returns with cursor,
    // edits and rows as they were. In a join only the row of the first table is deleted.
    Statement erase;
    if (Status status = erase.prepare(*d->connection, u"DELETE FROM %1 WHERE rowid = ?1"_s.arg(
                                                          quoteIdentifier(d->baseTables.at(0))));
        !status)
        return status;
    (void)erase.bind(1, d->keysOf(*current).at(0));
    if (Status status = erase.run(); !status)
        return status;
    // The statement ran but matched nothing: the row had already been deleted elsewhere.
    if (sqlite3_changes(d->connection->handle()) == 0)
        return rowDeleted();
    d->dropEdit();
    d->dropCachedValues(); // the rows after it move up
    const int row = d->unifiedIndex();
    auto &segment = d->inTail ? d->tail : d->front;
    // The position is kept in a local because handlers of the signal below run before the row is
    // erased. It is set again afterwards, and its index then names the row that moved up, as
    // stepNext() expects.
    const Impl::SavedCursor removed{Impl::Where::Removed, d->inTail, d->index};
    emit rowAboutToBeRemoved(row); // views must not move the cursor meanwhile
    segment.erase(size_t(removed.index));
    d->dropCachedValues(); // and what the views read meanwhile
    d->setCursor(removed.where, removed.inTail, removed.index);
    emit rowRemoved(row);
    d->showCurrent();
    emit currentRowChanged();
    return Status::success();
}

Status DataSource::appendBlankRow() {
    if (Status status = addNew(); !status)
        return status;
    // Storing the blank row puts the cursor back on the earlier row, so the moveLast() at the end
    // is what reaches the new one.
    if (Status status = update(); !status) {
        cancelUpdate();
        return status;
    }
    // With no current row there is nothing to save into; the append goes on.
    if (hasCurrentRow())
        if (Status status = saveBoundControls(); !status)
            return status;
    return moveLast();
}

Status DataSource::removeAndMoveOn() {
    if (Status status = remove(); !status)
        return status;
    // With rows A, B, C and B removed, C moves up to index 1 and moveNext() lands on it. With C
    // removed, moveNext() passes the end and moveLast() goes to B. With the only row removed,
    // moveLast() reports that no row is current, though the deletion stands.
    if (Status status = moveNext(); !status)
        return status;
    if (eof())
        if (Status status = moveLast(); !status)
            return status;
    return saveBoundControls();
}

void DataSource::addBinding(std::unique_ptr<Binding> binding) {
    d->bindings.push_back(std::move(binding));
    // This shows the current row in all live bindings, not just the new one, and showing clears
    // their changed marks, so bindings belong in place before anything is typed.
    d->showCurrent();
}

Status DataSource::saveBoundControls() {
    emit editsWanted();
    if (!hasCurrentRow())
        return noCurrentRow();
    // What could not be stored stays in the edit buffer and the controls.
    for (const auto &binding : d->bindings) {
        if (!binding->isAlive() || !binding->isChanged())
            continue;
        // The first changed control starts the edit and the others join it, so they are stored
        // together by the one update() below.
        if (Status status = setField(binding->field(), binding->read()); !status)
            return status;
    }
    if (Status status = update(); !status)
        return status;
    // The marks are cleared only once the row is stored; after a failure the controls still count
    // as changed and the next save takes them again.
    for (const auto &binding : d->bindings)
        if (binding->isAlive())
            binding->clearChanged();
    return Status::success();
}

void DataSource::restoreBoundControls() {
    // Read before dropEdit() ends the append. The edit must also be dropped before showCurrent(),
    // which shows blanks for as long as a row is being added.
    const bool wasAdding = d->editMode == Impl::EditMode::Add;
    d->dropEdit();
    if (wasAdding)
        d->setCursor(d->beforeAdd.where, d->beforeAdd.inTail, d->beforeAdd.index);
    d->showCurrent();
    emit valuesChanged();
    if (wasAdding)
        emit currentRowChanged();
}

Status DataSource::writePendingEdits() {
    // Sent before the tests, so that what an open cell editor commits is counted by them.
    emit editsWanted();
    // This test has to come first: without a current row hasPendingEdits() is false even when
    // controls were changed, and the typed text would be dropped as if all were saved.
    if (hasUnplacedChanges())
        return Status::failure(Status::Kind::NoCurrentRow,
                               u"表示しているデータがないので、入力した内容を保存出来ません。"_s);
    if (!hasPendingEdits())
        return Status::success();
    return saveBoundControls();
}

} // namespace Db
