#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The plain controls every form builds alike, placed in twips.
namespace Controls {

// A push button that never becomes the window's default button.
QPushButton *addButton(QWidget *form, const QString &name, const QString &caption, int left,
                       int top, int width, int height);
QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, int left, int top,
                 int width, int height = 252);

// What a screen reader calls a control: the caption of the label beside it
// (which becomes the label's buddy), or a name of its own where it has none.
void nameAfter(QLabel *label, QWidget *control);
void name(QWidget *control, const QString &name);

} // namespace Controls
