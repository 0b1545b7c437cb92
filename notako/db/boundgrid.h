#pragma once

#include "datasourcemodel.h"

#include <QTableView>

namespace db {

// A grid bound to a data source: its current row is the source's current row,
// so moving in the grid moves the source (which first stores the row it leaves).
class BoundGrid : public QTableView {
    Q_OBJECT
public:
    struct Options {
        bool readOnly = true;
        bool allowAddNew = false;
        bool recordSelectors = true;
    };

    explicit BoundGrid(const QString &name, QWidget *parent = nullptr);

    // Without columns, the grid shows every field of the result, headed by its name.
    void bind(DataSource *source, const QList<GridColumn> &columns, Options options);
    DataSourceModel *sourceModel() const { return m_model; }

signals:
    // The current cell moved to another row or column.
    void currentCellMoved();
    void headingClicked(int column);
    // After a key press in the grid or its cell editor, and after a mouse press.
    void keyPressed();
    void mousePressed();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followSource();

    DataSourceModel *m_model = nullptr;
    bool m_following = false;
};

} // namespace db
