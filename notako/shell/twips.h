#pragma once

#include <QRect>

class QWidget;

// Window geometry is designed in twips: 15 twips per logical pixel. Outer sizes
// of forms include the window frame. A menu bar (a form whose layout has one)
// lies outside the designed height, as the designed heights leave it no room.
namespace Twips {

constexpr int PerPixel = 15;

int toPixels(int twips);
int fromPixels(int pixels);
QRect toPixels(int left, int top, int width, int height);

// Places a control inside its form (client coordinates).
void place(QWidget *control, int left, int top, int width, int height);
// Sets a form's outer size (frame included) and/or its outer top-left corner
// on the screen. Negative positions are kept as they are. The size is fixed.
// Until the window manager has framed the form, its frame is taken to be that
// of the windows already shown (and the outer size and height count it).
void setOuterSize(QWidget *form, int width, int height);
void moveOuter(QWidget *form, int left, int top);
int outerLeft(const QWidget *form);
int outerTop(const QWidget *form);
int outerHeight(const QWidget *form);
int outerWidth(const QWidget *form);

// Applies the outer size set before the window was shown again, with the
// window's own frame: now, or a moment later when the window manager frames
// it then. The form manager calls it after each showing.
void applyFrame(QWidget *form);

} // namespace Twips
