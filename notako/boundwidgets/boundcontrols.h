#pragma once

#include "notako/core/datasource.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Binds plain Qt controls to a field of a data source: the control shows the
// current row's stored value, and what the user types is written back when the
// source saves its bound controls (on a move, a save, or the form's closing).
namespace Db {

void bindLineEdit(DataSource &source, QLineEdit *edit, const QString &field);
void bindPlainTextEdit(DataSource &source, QPlainTextEdit *edit, const QString &field);
// A label only shows; the user cannot change it.
void bindLabel(DataSource &source, QLabel *label, const QString &field);
// An editable combo: typing or picking from the list changes the value.
void bindComboText(DataSource &source, QComboBox *combo, const QString &field);

// The control's binding, to mark a value set by code as changed.
Binding *bindingOf(const QObject *control);

} // namespace Db
