#pragma once

#include "datasource.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace Db {

struct GridColumn {
    enum class Format { AsStored, LongDate };
    QString caption;
    QString field;
    int widthPixels = 100;
    Qt::Alignment alignment = Qt::AlignLeft;
    Format format = Format::AsStored;
    // A locked column of an editable grid shows its values but takes no typing.
    bool locked = false;
};

// A table model over a data source's rows, for grids and the lists of lookup
// combos. Rows are fetched as the view needs them. With new rows allowed, an
// empty line at the bottom starts a new row when the user types into it.
class DataSourceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DataSourceModel(DataSource *source, QObject *parent = nullptr);

    // Without columns, every field of the result is a column headed by its name.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setAllowAddNew(bool allow);
    bool isNewRowLine(int row) const;
    DataSource *source() const { return m_source; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A typed value that the column cannot take (a date that cannot be read).
    void inputRejected(const QString &caption, const QString &text);

private:
    void reportLater(const QString &message);
    int fieldOf(int column) const;
    int expectedRowCount() const;
    void insertSourceRows(int first, int last);
    void syncRowCount();
    void resetFromSource();

    QPointer<DataSource> m_source;
    QList<GridColumn> m_columns;
    bool m_autoColumns = true;
    bool m_readOnly = true;
    bool m_allowAddNew = false;
    int m_rowCount = 0;
    int m_markedRow = -1; // the row whose record selector is marked
    bool m_resetting = false;
};

} // namespace Db
