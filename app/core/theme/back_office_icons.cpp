/*
 * Paints a small set of line icons as vectors and hands them out as pixmaps or QIcons. The pixmap
 * function does the real work: it sizes a transparent canvas for the pixel ratio, scales the
 * painter so that 24 units span the requested size, and lets drawIcon stroke the shape. Both QIcon
 * builders call it at ratios 1 and 2; they differ in whether the disabled look is left to Qt or
 * supplied here.
 */
#include "back_office_icons.h"

#include <QGuiApplication>
#include <QPainter>

namespace tavrin {

namespace {

void drawIcon(QPainter& p, BackOfficeIcon icon, const QColor& c)
{
    // Coordinates are on a 24 x 24 grid; strokes are 2 units wide with round ends.
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case BackOfficeIcon::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        break;
    case BackOfficeIcon::Delete:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
        p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
        break;
    case BackOfficeIcon::CheckBoxOn:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
        p.drawPolyline(QPolygonF({QPointF(7.5, 12.2), QPointF(10.7, 15.4), QPointF(16.5, 8.8)}));
        break;
    case BackOfficeIcon::CheckBoxOff:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
        break;
    case BackOfficeIcon::AddPhoto:
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(5, 4), QPointF(4, 5), QPointF(4, 19), QPointF(5, 20),
                                  QPointF(19, 20), QPointF(20, 19), QPointF(20, 11)}));
        p.drawPolyline(QPolygonF({QPointF(6.5, 17), QPointF(10, 12.5), QPointF(12.5, 15), QPointF(14.5, 13),
                                  QPointF(17.5, 17)}));
        p.drawLine(QPointF(18.5, 2.5), QPointF(18.5, 8.5));
        p.drawLine(QPointF(15.5, 5.5), QPointF(21.5, 5.5));
        break;
    case BackOfficeIcon::Percent:
        p.drawLine(QPointF(18.5, 5.5), QPointF(5.5, 18.5));
        p.drawEllipse(QPointF(7.5, 7.5), 2.5, 2.5);
        p.drawEllipse(QPointF(16.5, 16.5), 2.5, 2.5);
        break;
    case BackOfficeIcon::Group:
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so 180 *
        // 16 is the upper half of the ellipse. The second figure's arc ends at 150 degrees, short
        // of its left end, where the first figure's shoulder is.
        p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(16.5, 8.5), 2.6, 2.6);
        p.drawArc(QRectF(13.5, 13.5, 8, 8), 0, 150 * 16);
        break;
    }
}

} // namespace

QPixmap backOfficeIconPixmap(BackOfficeIcon icon, const QColor& color, int size, qreal dpr)
{
    if (dpr <= 0)
        dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // The canvas is in device pixels, the size in logical ones: 24 at ratio 1.5 gives 36 x 36. The
    // minimum of 1 avoids a null pixmap, which QPainter cannot paint on.
    QPixmap pm(qMax(1, qRound(size * dpr)), qMax(1, qRound(size * dpr)));
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    drawIcon(p, icon, color);
    return pm;
}

QIcon backOfficeIcon(BackOfficeIcon icon, const QColor& color, int size)
{
    QIcon result;
    for (qreal dpr : {1.0, 2.0})
        result.addPixmap(backOfficeIconPixmap(icon, color, size, dpr));
    return result;
}

QIcon backOfficeIconFadedWhenDisabled(BackOfficeIcon icon, const QColor& color, int size)
{
    QColor faded = color;
    // Scales the colour's own alpha, so a translucent colour fades in proportion: 1.0 becomes
    // 0.45, and 0.5 becomes 0.225.
    faded.setAlphaF(color.alphaF() * 0.45);
    QIcon result;
    for (qreal dpr : {1.0, 2.0}) {
        result.addPixmap(backOfficeIconPixmap(icon, color, size, dpr));
        result.addPixmap(backOfficeIconPixmap(icon, faded, size, dpr), QIcon::Disabled);
    }
    return result;
}

} // namespace tavrin
