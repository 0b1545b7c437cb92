#pragma once

#include <QFont>
#include <QString>
#include <Qt>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tobiran {

// A window with a close box and neither a maximise nor a minimise button.
Qt::WindowFlags formWindowFlags();

// Controls placed at a position and size in twips; without a font of their own they use the
// form's font.
QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, int left, int top,
                 int width, int height, const std::optional<QFont> &font = std::nullopt);
QPushButton *addButton(QWidget *form, const QString &name, const QString &caption, int left,
                       int top, int width, int height,
                       const std::optional<QFont> &font = std::nullopt);
QLineEdit *addTextBox(QWidget *form, const QString &name, int left, int top, int width, int height,
                      const std::optional<QFont> &font = std::nullopt);
// What a screen reader calls a control: the caption of the label beside it,
// which becomes the label's buddy.
void nameAfter(QLabel *label, QWidget *control);
// A text box that shows each character as "*".
QLineEdit *addPasswordBox(QWidget *form, const QString &name, int left, int top, int width,
                          int height, const std::optional<QFont> &font = std::nullopt);

} // namespace tobiran
