#include "formgeometry.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tobiran {

int twips(int value) {
    return qRound(value / 15.0);
}

QRect twipsRect(int left, int top, int width, int height) {
    return {twips(left), twips(top), twips(width), twips(height)};
}

OuterGeometry::OuterGeometry(QWidget *form, QSize outerTwips)
    : QObject(form)
    , m_form(form)
    , m_outer(twips(outerTwips.width()), twips(outerTwips.height())) {
    form->installEventFilter(this);
}

void OuterGeometry::apply() {
    const QRect frame = m_form->frameGeometry();
    const QRect client = m_form->geometry();
    const QSize frameExtra = frame.size() - client.size();

    const int margin = twips(60);
    const QRect controls = m_form->childrenRect();
    const QSize needed(controls.right() + 1 + margin, controls.bottom() + 1 + margin);
    const QSize clientSize = (m_outer - frameExtra).expandedTo(needed);
    // Fixed: the windows offer no maximise button, and a window manager that
    // ignores that hint offers no maximising for a window that cannot grow.
    m_form->setFixedSize(clientSize);

    const QSize outer = clientSize + frameExtra;
    const QScreen *screen = m_form->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    m_form->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
}

bool OuterGeometry::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_form && event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        // Some window systems report the frame only once the window is mapped.
        apply();
        QTimer::singleShot(0, this, &OuterGeometry::apply);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tobiran
