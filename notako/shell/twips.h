#pragma once

#include <QRect>

class QWidget;

// Window geometry is designed in twips: 15 twips per logical pixel. Outer sizes
// of forms include the window frame.
namespace Twips {

constexpr int PerPixel = 15;

int toPixels(int twips);
int fromPixels(int pixels);
QRect toPixels(int left, int top, int width, int height);

// Places a control inside its form (client coordinates).
void place(QWidget *control, int left, int top, int width, int height);
// Sets a form's outer size (frame included) and/or its outer top-left corner
// on the screen. Negative positions are kept as they are.
void setOuterSize(QWidget *form, int width, int height);
void moveOuter(QWidget *form, int left, int top);
int outerLeft(const QWidget *form);
int outerTop(const QWidget *form);
int outerHeight(const QWidget *form);

} // namespace Twips
