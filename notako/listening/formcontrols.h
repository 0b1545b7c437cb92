#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Plain controls of the listening forms, placed in twips.
namespace FormControls {

QPushButton *addButton(QWidget *form, const QString &name, const QString &caption, int left,
                       int top, int width, int height);
QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, int left, int top,
                 int width, int height);
// A label that shows a value: white, with a single border.
QLabel *addValueLabel(QWidget *form, const QString &name, int left, int top, int width, int height);

} // namespace FormControls
