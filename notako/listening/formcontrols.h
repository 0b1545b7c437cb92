#pragma once

#include <QString>

class QLabel;
class QWidget;

// Plain controls of the listening forms, placed in twips.
namespace FormControls {

// A label that shows a value: white, with a single border.
QLabel *addValueLabel(QWidget *form, const QString &name, int left, int top, int width, int height);

} // namespace FormControls
