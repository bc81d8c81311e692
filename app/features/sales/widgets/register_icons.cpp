/*
 * Draws the register's icons as vector strokes and wraps them as pixmaps and QIcons. Each layer
 * builds on the one before: registerIcon() asks registerIconPixmap() for its pixmaps, which calls
 * paintRegisterIcon(), which maps the 24-unit grid onto the target box and hands over to draw().
 * The coordinates in draw() therefore hold for any size, and the colour comes from the caller.
 */
#include "register_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace tavrin {

namespace {

// Expects a painter already scaled to the 24-unit grid. It leaves its own pen and brush set, so
// the caller has to save and restore around it.
void draw(QPainter& p, RegisterIcon icon, const QColor& c)
{
    QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Switches from outline to solid shapes for the rest of the icon. Outlines must be drawn
    // before this call, since afterwards there is no pen and a line would not show.
    auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (icon) {
    case RegisterIcon::Menu:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        break;
    case RegisterIcon::QrScanner:
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 3), QPointF(8, 3)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3), QPointF(21, 3), QPointF(21, 8)}));
        p.drawPolyline(QPolygonF({QPointF(21, 16), QPointF(21, 21), QPointF(16, 21)}));
        p.drawPolyline(QPolygonF({QPointF(8, 21), QPointF(3, 21), QPointF(3, 16)}));
        p.drawLine(QPointF(6.5, 12), QPointF(17.5, 12));
        fill();
        p.drawRect(QRectF(7, 6.5, 3, 3));
        p.drawRect(QRectF(14, 6.5, 3, 3));
        p.drawRect(QRectF(7, 14.5, 3, 3));
        p.drawRect(QRectF(13.5, 15, 2, 2));
        break;
    case RegisterIcon::PointOfSale:
        p.drawRoundedRect(QRectF(6, 2.5, 12, 6), 1.2, 1.2);
        p.drawLine(QPointF(12, 8.5), QPointF(12, 10.5));
        p.drawRoundedRect(QRectF(3.5, 10.5, 17, 10.5), 1.8, 1.8);
        fill();
        // Six keys in two rows: x runs 6.5, 10.5, 14.5 and y runs 12.8, 15.4.
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k)
                p.drawRoundedRect(QRectF(6.5 + k * 4, 12.8 + r * 2.6, 2.4, 1.5), 0.4, 0.4);
        p.drawRoundedRect(QRectF(6.5, 18, 11, 1.4), 0.5, 0.5);
        break;
    case RegisterIcon::Inventory:
        p.drawRoundedRect(QRectF(3, 4, 18, 5), 1, 1);
        p.drawPolyline(QPolygonF({QPointF(4.5, 9), QPointF(4.5, 20), QPointF(19.5, 20), QPointF(19.5, 9)}));
        p.drawLine(QPointF(9.5, 13), QPointF(14.5, 13));
        break;
    case RegisterIcon::PieChart: {
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 90 and sweeping 270 leaves the top right quarter open for the slice.
        p.drawArc(QRectF(3, 4, 16, 16), 90 * 16, 270 * 16);
        p.drawLine(QPointF(11, 12), QPointF(11, 4));
        p.drawLine(QPointF(11, 12), QPointF(19, 12));
        QPainterPath slice;
        slice.moveTo(13.5, 10);
        slice.lineTo(13.5, 2.5);
        // Unlike drawArc, arcTo takes whole degrees. The rectangle is centred on (13.5, 10), the
        // point the path started from, so the slice is a true quarter circle, moved 2.5 right and
        // 2 up from the centre of the pie.
        slice.arcTo(QRectF(6, 2.5, 15, 15), 90, -90);
        slice.closeSubpath();
        fill();
        p.drawPath(slice);
        break;
    }
    case RegisterIcon::Analytics:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        p.drawLine(QPointF(8, 16.5), QPointF(8, 12));
        p.drawLine(QPointF(12, 16.5), QPointF(12, 7.5));
        p.drawLine(QPointF(16, 16.5), QPointF(16, 10));
        break;
    case RegisterIcon::QrCode:
        p.drawRect(QRectF(3.5, 3.5, 6.5, 6.5));
        p.drawRect(QRectF(14, 3.5, 6.5, 6.5));
        p.drawRect(QRectF(3.5, 14, 6.5, 6.5));
        fill();
        p.drawRect(QRectF(5.75, 5.75, 2, 2));
        p.drawRect(QRectF(16.25, 5.75, 2, 2));
        p.drawRect(QRectF(5.75, 16.25, 2, 2));
        p.drawRect(QRectF(13.5, 13.5, 3, 3));
        p.drawRect(QRectF(17.5, 17.5, 3, 3));
        p.drawRect(QRectF(17.5, 13.5, 3, 2));
        p.drawRect(QRectF(13.5, 18.5, 2, 2));
        break;
    case RegisterIcon::Logout:
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(5, 4), QPointF(5, 20), QPointF(10, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(20.5, 12));
        p.drawPolyline(QPolygonF({QPointF(16.5, 8), QPointF(20.5, 12), QPointF(16.5, 16)}));
        break;
    case RegisterIcon::Fastfood: {
        // Cup with a straw on the left, burger on the right.
        p.drawPolyline(QPolygonF({QPointF(2.5, 8), QPointF(4, 20), QPointF(9.5, 20), QPointF(11, 8)}));
        p.drawLine(QPointF(2, 8), QPointF(11.5, 8));
        p.drawPolyline(QPolygonF({QPointF(7, 8), QPointF(8, 3), QPointF(10.5, 3)}));
        QPainterPath bun;
        bun.moveTo(12.5, 13);
        // Starts at the left end (12.5, 13) and goes clockwise over the top to (22, 13). Closing
        // the path adds the flat underside.
        bun.arcTo(QRectF(12.5, 9, 9.5, 8), 180, -180);
        bun.closeSubpath();
        p.drawPath(bun);
        p.drawLine(QPointF(12.5, 16), QPointF(22, 16));
        p.drawRoundedRect(QRectF(12.5, 18.5, 9.5, 2), 1, 1);
        break;
    }
    case RegisterIcon::Edit: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(5, 15.5);
        pencil.lineTo(15.5, 5);
        pencil.lineTo(19, 8.5);
        pencil.lineTo(8.5, 19);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    }
    case RegisterIcon::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case RegisterIcon::Remove:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case RegisterIcon::Payment:
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
        break;
    case RegisterIcon::Tick:
        // Replaces the common 2.0 pen with a heavier one.
        p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    case RegisterIcon::ShoppingBag:
        p.drawRoundedRect(QRectF(4, 7.5, 16, 13), 2, 2);
        // The upper half of the ellipse has its ends at y = 7, so the handle meets the top edge of
        // the bag at 7.5.
        p.drawArc(QRectF(8.5, 3, 7, 8), 0, 180 * 16);
        break;
    case RegisterIcon::Cart:
        p.drawPolyline(QPolygonF({QPointF(2.5, 4), QPointF(5, 4), QPointF(7.5, 15.5),
                                  QPointF(18.5, 15.5), QPointF(20.5, 7.5), QPointF(6, 7.5)}));
        fill();
        p.drawEllipse(QPointF(9, 19.5), 1.6, 1.6);
        p.drawEllipse(QPointF(17, 19.5), 1.6, 1.6);
        break;
    }
}

} // namespace

void paintRegisterIcon(QPainter& painter, RegisterIcon icon, const QColor& color, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translate has to come before scale, or the box position would be scaled too. For a box at
    // (10, 20) of 48 by 48, grid point (12, 12) lands on (34, 44). Pen widths scale along, and a
    // box that is not square stretches the icon.
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    draw(painter, icon, color);
    painter.restore();
}

QPixmap registerIconPixmap(RegisterIcon icon, const QColor& color, int size, qreal devicePixelRatio)
{
    // Zero, the default argument, means the ratio of the application, or 1.0 while no application
    // object exists.
    if (devicePixelRatio <= 0)
        devicePixelRatio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Size is in logical pixels: 24 at a ratio of 2 allocates 48 by 48. The ratio must be set
    // before the painter is opened, so that the box below can stay 0 to 24.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintRegisterIcon(p, icon, color, QRectF(0, 0, size, size));
    return pm;
}

QIcon registerIcon(RegisterIcon icon, const QColor& color, int size)
{
    QIcon result;
    // Normal and Active get the same picture, so hovering does not change the icon.
    result.addPixmap(registerIconPixmap(icon, color, size), QIcon::Normal);
    result.addPixmap(registerIconPixmap(icon, color, size), QIcon::Active);
    QColor disabled = color;
    // Sets the alpha rather than multiplying it: a colour that was already translucent also ends
    // up at 0.45.
    disabled.setAlphaF(0.45);
    result.addPixmap(registerIconPixmap(icon, disabled, size), QIcon::Disabled);
    return result;
}

} // namespace tavrin
