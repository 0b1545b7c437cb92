#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Db {
class BoundGrid;
}

// The user's hands on the album forms, for the trials that drive them: real
// clicks and keys on the real controls, Japanese and other non-ASCII text
// arriving through the input method as a typed text does.
namespace FormDriving {

// Clicks a button of a loaded form, found by its designed name.
void click(const QString &form, const QString &button);
// Replaces what a text box, multi-line box or combo's edit area holds.
void replaceText(QWidget *box, const QString &text);
// Types into a grid cell: a click on it, F2 opens its editor, the old text is
// selected and replaced, Return ends the edit.
void typeCell(Db::BoundGrid *grid, int row, int column, const QString &text);
// The same in the grid's current cell, wherever it stands.
void typeCurrentCell(Db::BoundGrid *grid, const QString &text);
// Types a row into the grid's new-row line, cell by cell, and leaves it.
void typeNewRow(Db::BoundGrid *grid, const QStringList &cells);

} // namespace FormDriving
