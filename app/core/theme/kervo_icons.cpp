#include "kervo_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace tavrin {

namespace {

void drawIcon(QPainter& p, KervoIcon icon, const QColor& c)
{
    // Coordinates are on a 24 x 24 grid; strokes are 2 units wide with round ends.
    QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (icon) {
    case KervoIcon::Error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 16.5), 1.3, 1.3);
        break;
    case KervoIcon::Info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
        break;
    case KervoIcon::Check:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
        break;
    case KervoIcon::PointOfSale: {
        // Display on a stand, then the body with keys and a drawer.
        p.drawRoundedRect(QRectF(6, 2.5, 12, 6), 1.2, 1.2);
        p.drawLine(QPointF(12, 8.5), QPointF(12, 10.5));
        p.drawRoundedRect(QRectF(3.5, 10.5, 17, 10.5), 1.8, 1.8);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k)
                p.drawRoundedRect(QRectF(6.5 + k * 4, 12.8 + r * 2.6, 2.4, 1.5), 0.4, 0.4);
        p.drawRoundedRect(QRectF(6.5, 18, 11, 1.4), 0.5, 0.5);
        break;
    }
    case KervoIcon::Storefront: {
        QPainterPath awning;
        awning.moveTo(3, 9);
        awning.lineTo(4.5, 4);
        awning.lineTo(19.5, 4);
        awning.lineTo(21, 9);
        p.drawPath(awning);
        // Scalloped edge of the awning.
        QPainterPath scallops;
        scallops.moveTo(3, 9);
        for (int i = 0; i < 4; ++i)
            scallops.arcTo(QRectF(3 + i * 4.5, 6.75, 4.5, 4.5), 180, 180);
        p.drawPath(scallops);
        p.drawLine(QPointF(5, 11.5), QPointF(5, 20.5));
        p.drawLine(QPointF(19, 11.5), QPointF(19, 20.5));
        p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 20.5));
        p.drawRect(QRectF(8.5, 14, 4.5, 6.5));
        p.drawRect(QRectF(15, 14, 2, 3));
        break;
    }
    case KervoIcon::ClockLock: {
        p.drawArc(QRectF(2.5, 2.5, 17, 17), 60 * 16, 250 * 16);
        p.drawPolyline(QPolygonF({QPointF(11, 6.5), QPointF(11, 11), QPointF(14, 12.5)}));
        // Padlock at the lower right.
        p.drawArc(QRectF(15, 12.5, 5, 6), 0, 180 * 16);
        p.drawLine(QPointF(15, 15.5), QPointF(15, 16));
        p.drawLine(QPointF(20, 15.5), QPointF(20, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(13.2, 16, 8.6, 6.3), 1.2, 1.2);
        break;
    }
    case KervoIcon::Person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case KervoIcon::Cash:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 1.8, 1.8);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
        p.drawLine(QPointF(5.5, 9.5), QPointF(5.5, 9.6));
        p.drawLine(QPointF(18.5, 14.4), QPointF(18.5, 14.5));
        break;
    case KervoIcon::Notes: {
        QPainterPath sheet;
        sheet.moveTo(14, 3);
        sheet.lineTo(6, 3);
        sheet.quadTo(5, 3, 5, 4);
        sheet.lineTo(5, 20);
        sheet.quadTo(5, 21, 6, 21);
        sheet.lineTo(18, 21);
        sheet.quadTo(19, 21, 19, 20);
        sheet.lineTo(19, 8);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 15.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(8.5, 8.5), QPointF(11, 8.5));
        break;
    }
    case KervoIcon::Login:
        p.drawPolyline(QPolygonF({QPointF(14, 3.5), QPointF(19, 3.5), QPointF(19.8, 4.3),
                                  QPointF(19.8, 19.7), QPointF(19, 20.5), QPointF(14, 20.5)}));
        p.drawLine(QPointF(4, 12), QPointF(14.5, 12));
        p.drawPolyline(QPolygonF({QPointF(10.5, 8), QPointF(14.5, 12), QPointF(10.5, 16)}));
        break;
    case KervoIcon::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case KervoIcon::BoldTick:
        p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        [[fallthrough]];
    case KervoIcon::Tick:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    case KervoIcon::Banknotes:
        p.drawRoundedRect(QRectF(2.5, 7, 17, 10), 1.5, 1.5);
        p.drawEllipse(QPointF(11, 12), 2.4, 2.4);
        p.drawLine(QPointF(5, 19.5), QPointF(21.5, 19.5));
        p.drawLine(QPointF(21.5, 19.5), QPointF(21.5, 10));
        break;
    case KervoIcon::Wallet:
        p.drawRoundedRect(QRectF(3, 6.5, 18, 13), 2.5, 2.5);
        p.drawLine(QPointF(5, 6.5), QPointF(16, 3.5));
        p.drawLine(QPointF(16, 3.5), QPointF(17, 6.5));
        p.drawRoundedRect(QRectF(14.5, 10.5, 6.5, 5), 1.5, 1.5);
        p.setBrush(c);
        p.drawEllipse(QPointF(17.2, 13), 0.8, 0.8);
        break;
    case KervoIcon::Card:
        p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2, 2);
        p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
        p.drawLine(QPointF(6, 14.5), QPointF(10, 14.5));
        break;
    case KervoIcon::Print:
        p.drawRect(QRectF(7, 3.5, 10, 5));
        p.drawRoundedRect(QRectF(3.5, 8.5, 17, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 13.5, 10, 7));
        p.drawLine(QPointF(9, 16.5), QPointF(15, 16.5));
        break;
    case KervoIcon::Scanner:
        p.drawPolyline(QPolygonF({QPointF(3.5, 8), QPointF(3.5, 3.5), QPointF(8, 3.5)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3.5), QPointF(20.5, 3.5), QPointF(20.5, 8)}));
        p.drawPolyline(QPolygonF({QPointF(3.5, 16), QPointF(3.5, 20.5), QPointF(8, 20.5)}));
        p.drawPolyline(QPolygonF({QPointF(16, 20.5), QPointF(20.5, 20.5), QPointF(20.5, 16)}));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        break;
    case KervoIcon::CameraOff:
        p.drawRoundedRect(QRectF(2.5, 7, 13, 10), 2, 2);
        p.drawPolygon(QPolygonF({QPointF(15.5, 10.5), QPointF(21.5, 7.5), QPointF(21.5, 16.5),
                                 QPointF(15.5, 13.5)}));
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case KervoIcon::Keyboard:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        for (int i = 0; i < 5; ++i)
            p.drawPoint(QPointF(6 + i * 3, 10));
        for (int i = 0; i < 4; ++i)
            p.drawPoint(QPointF(7.5 + i * 3, 12.5));
        p.drawLine(QPointF(8, 15), QPointF(16, 15));
        break;
    case KervoIcon::Clipboard:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 17), 2, 2);
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1.2, 1.2);
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 14.5), QPointF(15.5, 14.5));
        p.drawLine(QPointF(8.5, 18), QPointF(12.5, 18));
        break;
    case KervoIcon::ArrowRight:
        p.drawLine(QPointF(4.5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case KervoIcon::Receipt: {
        QPainterPath slip;
        slip.moveTo(5.5, 2.5);
        slip.lineTo(18.5, 2.5);
        slip.lineTo(18.5, 21.5);
        for (int i = 0; i < 4; ++i) {
            slip.lineTo(18.5 - 1.625 - i * 3.25, 19.5);
            slip.lineTo(18.5 - 3.25 - i * 3.25, 21.5);
        }
        slip.closeSubpath();
        p.drawPath(slip);
        p.drawLine(QPointF(8.5, 7.5), QPointF(15.5, 7.5));
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 14.5), QPointF(12.5, 14.5));
        break;
    }
    case KervoIcon::Menu:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        break;
    case KervoIcon::QrScanner:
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
    case KervoIcon::Inventory:
        p.drawRoundedRect(QRectF(3, 4, 18, 5), 1, 1);
        p.drawPolyline(QPolygonF({QPointF(4.5, 9), QPointF(4.5, 20), QPointF(19.5, 20), QPointF(19.5, 9)}));
        p.drawLine(QPointF(9.5, 13), QPointF(14.5, 13));
        break;
    case KervoIcon::PieChart: {
        p.drawArc(QRectF(3, 4, 16, 16), 90 * 16, 270 * 16);
        p.drawLine(QPointF(11, 12), QPointF(11, 4));
        p.drawLine(QPointF(11, 12), QPointF(19, 12));
        QPainterPath slice;
        slice.moveTo(13.5, 10);
        slice.lineTo(13.5, 2.5);
        slice.arcTo(QRectF(6, 2.5, 15, 15), 90, -90);
        slice.closeSubpath();
        fill();
        p.drawPath(slice);
        break;
    }
    case KervoIcon::Analytics:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        p.drawLine(QPointF(8, 16.5), QPointF(8, 12));
        p.drawLine(QPointF(12, 16.5), QPointF(12, 7.5));
        p.drawLine(QPointF(16, 16.5), QPointF(16, 10));
        break;
    case KervoIcon::QrCode:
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
    case KervoIcon::Logout:
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(5, 4), QPointF(5, 20), QPointF(10, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(20.5, 12));
        p.drawPolyline(QPolygonF({QPointF(16.5, 8), QPointF(20.5, 12), QPointF(16.5, 16)}));
        break;
    case KervoIcon::Fastfood: {
        // Cup with a straw on the left, burger on the right.
        p.drawPolyline(QPolygonF({QPointF(2.5, 8), QPointF(4, 20), QPointF(9.5, 20), QPointF(11, 8)}));
        p.drawLine(QPointF(2, 8), QPointF(11.5, 8));
        p.drawPolyline(QPolygonF({QPointF(7, 8), QPointF(8, 3), QPointF(10.5, 3)}));
        QPainterPath bun;
        bun.moveTo(12.5, 13);
        bun.arcTo(QRectF(12.5, 9, 9.5, 8), 180, -180);
        bun.closeSubpath();
        p.drawPath(bun);
        p.drawLine(QPointF(12.5, 16), QPointF(22, 16));
        p.drawRoundedRect(QRectF(12.5, 18.5, 9.5, 2), 1, 1);
        break;
    }
    case KervoIcon::Edit: {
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
    case KervoIcon::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case KervoIcon::Remove:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case KervoIcon::Payment:
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
        break;
    case KervoIcon::ShoppingBag:
        p.drawRoundedRect(QRectF(4, 7.5, 16, 13), 2, 2);
        p.drawArc(QRectF(8.5, 3, 7, 8), 0, 180 * 16);
        break;
    case KervoIcon::Cart:
        p.drawPolyline(QPolygonF({QPointF(2.5, 4), QPointF(5, 4), QPointF(7.5, 15.5),
                                  QPointF(18.5, 15.5), QPointF(20.5, 7.5), QPointF(6, 7.5)}));
        fill();
        p.drawEllipse(QPointF(9, 19.5), 1.6, 1.6);
        p.drawEllipse(QPointF(17, 19.5), 1.6, 1.6);
        break;
    }
}

} // namespace

QPixmap kervoIconPixmap(KervoIcon icon, const QColor& color, int size, qreal dpr)
{
    if (dpr <= 0)
        dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(qMax(1, qRound(size * dpr)), qMax(1, qRound(size * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    drawIcon(p, icon, color);
    return pm;
}

QIcon kervoIcon(KervoIcon icon, const QColor& color, int size, bool keepColorWhenDisabled)
{
    QIcon result;
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap pm = kervoIconPixmap(icon, color, size, dpr);
        result.addPixmap(pm);
        if (keepColorWhenDisabled)
            result.addPixmap(pm, QIcon::Disabled);
    }
    return result;
}

QIcon kervoIconFadedWhenDisabled(KervoIcon icon, const QColor& color, int size, qreal disabledOpacity)
{
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * disabledOpacity);
    QIcon result;
    for (qreal dpr : {1.0, 2.0}) {
        result.addPixmap(kervoIconPixmap(icon, color, size, dpr));
        result.addPixmap(kervoIconPixmap(icon, faded, size, dpr), QIcon::Disabled);
    }
    return result;
}

} // namespace tavrin
