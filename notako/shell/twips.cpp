#include "twips.h"

#include <QApplication>
#include <QLayout>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

constexpr const char *OuterSizeProperty = "notakoOuterTwips";

constexpr const char *FrameTriesProperty = "notakoFrameTries";

QSize ownFrameExtra(const QWidget *form) {
    return form->frameGeometry().size() - form->geometry().size();
}

// The frame a window has, or, until the window manager has framed it (an X11
// window manager does so a moment after the window is shown), the frame of a
// form already on the screen: the window manager frames them alike (a window
// that can be resized, such as the help window, may have a wider frame).
QSize frameExtra(const QWidget *form) {
    const QSize own = ownFrameExtra(form);
    if (!own.isNull())
        return own;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        const bool fixed = window->minimumSize() == window->maximumSize();
        if (window != form && fixed && window->isVisible() && !window->isMinimized()) {
            const QSize extra = ownFrameExtra(window);
            if (!extra.isNull())
                return extra;
        }
    }
    return {};
}

int menuBarHeight(const QWidget *form) {
    const QLayout *layout = form->layout();
    if (!layout || !layout->menuBar())
        return 0;
    return layout->menuBar()->sizeHint().height();
}

// How far down the form's shown controls reach; in a form with a menu bar,
// the controls of the areas stacked under it.
int controlsBottom(const QWidget *form) {
    const QLayout *layout = form->layout();
    if (!layout)
        return form->childrenRect().bottom() + 1;
    int bottom = menuBarHeight(form);
    for (int i = 0; i < layout->count(); ++i) {
        if (const QWidget *area = layout->itemAt(i)->widget())
            bottom += area->childrenRect().bottom() + 1;
    }
    return bottom;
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
    // A fixed size: the forms offer no maximise button, and a window manager
    // that ignores that hint offers no maximising for a window that cannot grow.
    QSize client(toPixels(width) - extra.width(),
                 toPixels(height) - extra.height() + menuBarHeight(form));
    // A title bar taller than the design allowed for must not cut off the
    // controls placed at the bottom: the window then grows by what is missing.
    if (!extra.isNull())
        client.setHeight(qMax(client.height(), controlsBottom(form)));
    form->setFixedSize(client);
}

void Twips::applyFrame(QWidget *form) {
    const QVariant size = form->property(OuterSizeProperty);
    if (!size.isValid())
        return;
    if (ownFrameExtra(form).isNull()) {
        // Not framed yet: look again shortly, for a while (some platforms
        // never frame a window).
        const int tries = form->property(FrameTriesProperty).toInt();
        if (form->isVisible() && tries < 25) {
            form->setProperty(FrameTriesProperty, tries + 1);
            QTimer::singleShot(20, form, [form] { applyFrame(form); });
        }
        if (frameExtra(form).isNull())
            return;
    }
    setOuterSize(form, size.toSize().width(), size.toSize().height());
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
    return fromPixels(form->height() + frameExtra(form).height() - menuBarHeight(form));
}

int Twips::outerWidth(const QWidget *form) {
    return fromPixels(form->width() + frameExtra(form).width());
}
