#pragma once

#include "status.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Db {

class Connection;
class Binding;

// A bound data source: one result set over the database, with a current row,
// moves, append, edit, update and delete, and the controls bound to it.
//
// The record source is a table name or a SELECT. Its membership is fixed when
// it is refreshed (plus rows appended through this source); rows that others
// append appear only after the next refresh, and a member row that another
// source deleted fails to read. Results over tables are updatable, also over a
// join (an edit goes to the table its column comes from); DISTINCT and
// aggregate results are read-only. A table source fetches its rows lazily;
// the rows of a SELECT are read as they are needed.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString &name, QObject *parent = nullptr);
    ~DataSource() override;

    void setDatabaseName(const QString &path);
    QString databaseName() const { return m_databaseName; }
    // A table name, or a SELECT in the suite's SQL dialect (TOP n allowed).
    // A new record source takes no parameters until setParameters() gives them.
    void setRecordSource(const QString &recordSource);
    QString recordSource() const { return m_recordSource; }
    // Text values for the statement's ? placeholders, one for each: a statement
    // with more or fewer placeholders fails to run.
    void setParameters(const QVariantList &parameters);

    // Writes pending edits, runs the record source, makes the first row current.
    // When the edits cannot be written or the record source fails to run, the
    // result, the current row and the edits stay as they were.
    Status refresh();
    // Writes pending edits and releases the result (the form is closing).
    Status close();
    bool isOpen() const;
    bool isReadOnly() const;
    int refreshCount() const { return m_refreshCount; }

    // Fields of the result, in order.
    int fieldCount() const;
    QString fieldName(int column) const;
    int fieldIndex(const QString &name) const; // -1 when there is none

    // Position.
    bool bof() const;
    bool eof() const;
    bool hasCurrentRow() const;
    int currentRow() const; // -1 when there is no current row
    // Rows known so far; more may come (canFetchMore) for lazily read sources.
    int rowCount() const;
    bool canFetchMore() const;
    void fetchMore();
    // Makes every row known: a long list reads its last rows from its end
    // where it can, and those between once they are needed.
    void fetchAll();

    // Every move first writes the pending edits of the row it leaves; when that
    // write fails the move does not happen.
    Status moveFirst();
    Status movePrevious(); // past the first row: before-first, no error
    Status moveNext();     // past the last row: after-last, no error
    Status moveLast();
    Status moveTo(int row);

    Result<QVariant> value(int column) const;
    Result<QVariant> value(const QString &field) const;
    Result<QVariant> valueAt(int row, int column) const;

    // Append, in two steps as the forms use it: addNew() starts a blank row
    // (which becomes current, shown blank), update() stores it; the database
    // numbers its key and the row joins this source's rows at the end. After
    // update() the row current before addNew() is current again.
    Status addNew();
    bool isAdding() const;
    // Edit the current row: setField() changes a column of the edit buffer,
    // update() stores it, cancelUpdate() drops it.
    Status setField(int column, const QVariant &value);
    Status setField(const QString &field, const QVariant &value);
    Status update();
    void cancelUpdate();
    bool hasPendingEdits() const;
    // Whether the user changed a bound control while no row is current: there
    // is nowhere to store it (unless a row is added, which takes it).
    bool hasUnplacedChanges() const;
    // Deletes the current row; there is no current row until the next move.
    Status remove();

    // The forms' common sequences, each stopping at its first failing step.
    // Append-then-fill: a blank row stored at once (the database numbers it),
    // the bound controls saved when a row is current, then a move to the last
    // row, which is the new one; the caller then fills it.
    Status appendBlankRow();
    // Delete the current row, move to the next one (the last when it was the
    // last) and save the bound controls there.
    Status removeAndMoveOn();

    // Bound controls.
    void addBinding(std::unique_ptr<Binding> binding);
    // Writes the bound controls' changed values (and pending edits) into the
    // current row, or stores the row being added. On failure the edits stay,
    // to be stored by the next save or dropped by restoreBoundControls().
    Status saveBoundControls();
    // Shows the current row's stored values again, dropping unsaved changes.
    void restoreBoundControls();
    // What every move and the closing of the form do first. Changes typed
    // while no row is current fail here, so they are not lost without a word.
    Status writePendingEdits();

signals:
    // Edits are about to be written: views with an open cell editor commit it.
    void editsWanted();
    // The result was re-run, closed or extended: views rebuild.
    void resultReset();
    void rowsAppended(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // Stored values may have changed (this or another source wrote).
    void valuesChanged();
    void currentRowChanged();

private:
    Status moveWith(const std::function<Status()> &step);
    Status withRowsRead(const std::function<Status()> &step);
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_databaseName;
    QString m_recordSource;
    int m_refreshCount = 0;
};

// A control bound to one field of a data source.
class Binding {
public:
    explicit Binding(QString field)
        : m_field(std::move(field)) {}
    virtual ~Binding() = default;
    const QString &field() const { return m_field; }
    // Shows a stored value (null shows as empty); clears the changed mark.
    virtual void show(const QVariant &value) = 0;
    virtual QVariant read() const = 0;
    // Whether the control shows something other than the value it was last
    // given, however that came about (typing, an input method, assistive
    // technology, code), or was marked changed.
    virtual bool isChanged() const = 0;
    // What the control shows now counts as unchanged (it was stored).
    virtual void clearChanged() = 0;
    // Marks the value as changed even when it reads the same: for values set
    // by code that must be stored (the album-number fill).
    virtual void markChanged() = 0;
    // Whether the user can change the value (a read-only box cannot).
    virtual bool isEditable() const = 0;
    virtual bool isAlive() const = 0;

private:
    QString m_field;
};

} // namespace Db
