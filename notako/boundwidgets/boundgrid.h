#pragma once

#include "notako/core/datasourcemodel.h"

#include <QKeyEvent>
#include <QTableView>

namespace Db {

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
    ~BoundGrid() override;

    // Without columns, the grid shows every field of the result, headed by its name.
    void bind(DataSource *source, const QList<GridColumn> &columns, Options options);
    DataSourceModel *sourceModel() const { return m_model; }
    // The cell the grid shows as current, with the focus or without it (then
    // the cell is selected but not current).
    QModelIndex currentCell() const;
    // Whether a key would type into a cell (text, or the edit key F2), rather
    // than move, select, copy or reach the window (Shift, an arrow, Alt+F4).
    static bool typesIntoCell(const QKeyEvent *event);
    // Moves the focus on to the next (or previous) control of the form, as Tab
    // (or Shift+Tab) does; a cell editor's Tab comes here once it is closed.
    void leaveByTab(bool forward);

signals:
    // The current cell moved to another row or column.
    void currentCellMoved();
    void headingClicked(int column);
    // After a key press in the grid or its cell editor, and after a mouse press.
    void keyPressed(QKeyEvent *event);
    void mousePressed();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The application's focus changes, watched only while the grid is whole:
    // a widget being destroyed gives up its focus after this class is gone.
    QMetaObject::Connection m_focusWatch;
    void followSource();
    bool holdsFocus() const;
    void focusMoved(QWidget *now);
    // Moves the source to the grid row the user went to; false (and the user
    // told) when the row left cannot be stored.
    bool moveSourceTo(int row);
    // Writes an open cell editor's text into the source, as leaving the cell would.
    void commitOpenEditor();

    DataSourceModel *m_model = nullptr;
    bool m_following = false;
    bool m_committing = false;
    int m_column = 0; // of the current cell, kept while the grid has no focus
};

} // namespace Db
