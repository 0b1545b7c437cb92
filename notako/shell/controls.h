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

} // namespace Controls
