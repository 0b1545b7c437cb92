#pragma once

#include <QFont>
#include <QString>
#include <Qt>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tobiran {

// A window with a close box and neither a maximise nor a minimise button.
Qt::WindowFlags formWindowFlags();

// Controls placed at a position and size in twips; an empty font keeps the form's font.
QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, int left, int top,
                 int width, int height, const QFont &font = {});
QPushButton *addButton(QWidget *form, const QString &name, const QString &caption, int left,
                       int top, int width, int height, const QFont &font = {});
QLineEdit *addTextBox(QWidget *form, const QString &name, int left, int top, int width, int height,
                      const QFont &font = {});
// A text box that shows each character as "*".
QLineEdit *addPasswordBox(QWidget *form, const QString &name, int left, int top, int width,
                          int height, const QFont &font = {});

} // namespace tobiran
