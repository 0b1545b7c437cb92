#include "twips.h"

#include <QLayout>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

constexpr const char *OuterSizeProperty = "notakoOuterTwips";

QSize frameExtra(const QWidget *form) {
    return form->frameGeometry().size() - form->geometry().size();
}

int menuBarHeight(const QWidget *form) {
    const QLayout *layout = form->layout();
    if (!layout || !layout->menuBar())
        return 0;
    return layout->menuBar()->sizeHint().height();
}

} // namespace

int Twips::toPixels(int twips) {
    return static_cast<int>(std::lround(twips / static_cast<double>(PerPixel)));
}

int Twips::fromPixels(int pixels) {
    return pixels * PerPixel;
}

QRect Twips::toPixels(int left, int top, int width, int height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

void Twips::place(QWidget *control, int left, int top, int width, int height) {
    control->setGeometry(toPixels(left, top, width, height));
}

void Twips::setOuterSize(QWidget *form, int width, int height) {
    form->setProperty(OuterSizeProperty, QSize(width, height));
    const QSize extra = frameExtra(form);
    form->resize(toPixels(width) - extra.width(),
                 toPixels(height) - extra.height() + menuBarHeight(form));
}

void Twips::applyFrame(QWidget *form) {
    const QVariant size = form->property(OuterSizeProperty);
    if (!size.isValid() || frameExtra(form).isNull())
        return;
    setOuterSize(form, size.toSize().width(), size.toSize().height());
    // A title bar taller than the design allowed for must not cut off the
    // controls placed at the bottom: the window then grows by what is missing.
    if (form->layout())
        return;
    const int bottom = form->childrenRect().bottom() + 1;
    if (bottom > form->height())
        form->resize(form->width(), bottom);
}

void Twips::moveOuter(QWidget *form, int left, int top) {
    // For a window, move() positions the frame's corner.
    form->move(toPixels(left), toPixels(top));
}

int Twips::outerLeft(const QWidget *form) {
    return fromPixels(form->frameGeometry().left());
}

int Twips::outerTop(const QWidget *form) {
    return fromPixels(form->frameGeometry().top());
}

int Twips::outerHeight(const QWidget *form) {
    return fromPixels(form->frameGeometry().height() - menuBarHeight(form));
}

int Twips::outerWidth(const QWidget *form) {
    return fromPixels(form->frameGeometry().width());
}
