/*
 * Paints a disc and a note with every coordinate a fraction of the edge length, so one routine
 * serves all sizes. The icon collects six of these pixmaps on first use and hands out that same
 * object afterwards.
 */
#include "appicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

QPixmap AppIcon::pixmap(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so the corners outside the disc must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Floating point keeps s / 32 from truncating: at 16 it is 0.5, which the outline's minimum
    // then raises to 1.0.
    const qreal s = size;
    const QPointF centre(s / 2, s / 2);

    // The disc, with a sheen and a few grooves.
    QRadialGradient sheen(centre, s / 2, QPointF(s * 0.35, s * 0.3));
    sheen.setColorAt(0, QColor(0x5a, 0x5a, 0x6e));
    sheen.setColorAt(1, QColor(0x14, 0x14, 0x1e));
    painter.setPen(QPen(QColor(0x0a, 0x0a, 0x10), qMax(1.0, s / 32)));
    painter.setBrush(sheen);
    painter.drawEllipse(centre, s * 0.47, s * 0.47);
    if (size >= 24) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x70, 0x70, 0x88), qMax(0.5, s / 96)));
        for (qreal r : {0.40, 0.34})
            painter.drawEllipse(centre, s * r, s * r);
    }

    // The label, and a note on it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x40, 0x30));
    painter.drawEllipse(centre, s * 0.24, s * 0.24);
    painter.setBrush(QColor(0xff, 0xf4, 0xd0));
    // The stem spans 0.52 to 0.555 of the width, so the flag, starting at 0.55, joins it without a
    // gap.
    const qreal stemX = s * 0.55;
    painter.drawEllipse(QPointF(s * 0.47, s * 0.60), s * 0.075, s * 0.06);
    painter.drawRect(QRectF(stemX - s * 0.03, s * 0.34, s * 0.035, s * 0.27));
    QPainterPath flag;
    flag.moveTo(stemX, s * 0.34);
    flag.cubicTo(stemX + s * 0.10, s * 0.38, stemX + s * 0.08, s * 0.46, stemX + s * 0.03,
                 s * 0.50);
    flag.lineTo(stemX, s * 0.42);
    flag.closeSubpath();
    painter.drawPath(flag);
    return pixmap;
}

QIcon AppIcon::icon() {
    // Built on the first call, which must come after the application object exists, since pixmaps
    // need it.
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 24, 32, 48, 64, 128})
            result.addPixmap(pixmap(size));
        return result;
    }();
    return icon;
}
