/*
 * Draws the move button pictures from bars and triangles on a transparent pixmap.
 */
#include "navigationpictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The tip lies at height 8, midway between the base corners at 3 and 13. For example,
// triangle(true, 6, 6) puts the tip at x 6 and the base at x 12.
QPainterPath triangle(bool pointsLeft, qreal left, qreal width) {
    QPainterPath path;
    const qreal tip = pointsLeft ? left : left + width;
    const qreal base = pointsLeft ? left + width : left;
    path.moveTo(tip, 8);
    path.lineTo(base, 3);
    path.lineTo(base, 13);
    path.closeSubpath();
    return path;
}

} // namespace

QIcon NavigationPictures::icon(Picture picture) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    switch (picture) {
    case Picture::First:
        painter.drawRect(3, 3, 2, 10);
        painter.drawPath(triangle(true, 6, 6));
        break;
    case Picture::Previous:
        painter.drawPath(triangle(true, 5, 6));
        break;
    case Picture::Next:
        painter.drawPath(triangle(false, 5, 6));
        break;
    case Picture::Last:
        painter.drawPath(triangle(false, 4, 6));
        painter.drawRect(11, 3, 2, 10);
        break;
    }
    // Painting ends before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}
