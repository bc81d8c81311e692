/*
 * Strokes and fills the shapes of one group of icons onto a painter that the caller has already
 * scaled to the 24-unit grid. The function sets an outline pen and an empty brush, then picks the
 * shape by icon; solid parts come after the outlines, because switching to fill mode is not
 * undone. It returns true once a shape is drawn and false for an icon it does not handle, which
 * tells the caller to try the next group.
 */
#include "kervo_icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

// Money and the shop: payments, the register, goods and the sections.

namespace tavrin::icon_drawing {

bool drawCommerce(QPainter& p, KervoIcon icon, const QColor& c)
{
    // Coordinates are on a 24 x 24 grid; strokes are 2 units wide with round ends.
    QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Switches from outlines to solid shapes for the rest of the icon. Without the pen a shape
    // keeps its exact size; with it, the 2-unit stroke would add one unit on each side. Draw any
    // outlines before calling it.
    auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (icon) {
    case KervoIcon::PointOfSale: {
        // Display on a stand, then the body with keys and a drawer.
        p.drawRoundedRect(QRectF(6, 2.5, 12, 6), 1.2, 1.2);
        p.drawLine(QPointF(12, 8.5), QPointF(12, 10.5));
        p.drawRoundedRect(QRectF(3.5, 10.5, 17, 10.5), 1.8, 1.8);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Two rows of three keys: columns start at x = 6.5, 10.5 and 14.5, rows at y = 12.8 and
        // 15.4. The lower row ends at 16.9, clear of the drawer at 18.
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
        // QPainterPath::arcTo takes whole degrees, unlike drawArc with its sixteenths. From 180, a
        // sweep of 180 runs counter-clockwise through the bottom, so each scallop hangs below y =
        // 9. Four widths of 4.5 lead from x = 3 to 21, the awning's full width, and each arc
        // starts where the last one ended.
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
    case KervoIcon::Cash:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 1.8, 1.8);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
        // A line only 0.1 long shows as a dot, since the round caps of the 2-unit pen make up
        // nearly all of it.
        p.drawLine(QPointF(5.5, 9.5), QPointF(5.5, 9.6));
        p.drawLine(QPointF(18.5, 14.4), QPointF(18.5, 14.5));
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
        // Only the brush changes here. The pen still strokes the edge, so the clasp comes out with
        // a radius of about 1.8 rather than 0.8.
        p.setBrush(c);
        p.drawEllipse(QPointF(17.2, 13), 0.8, 0.8);
        break;
    case KervoIcon::Card:
        p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2, 2);
        p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
        p.drawLine(QPointF(6, 14.5), QPointF(10, 14.5));
        break;
    case KervoIcon::Payment:
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
        break;
    case KervoIcon::Receipt: {
        QPainterPath slip;
        slip.moveTo(5.5, 2.5);
        slip.lineTo(18.5, 2.5);
        slip.lineTo(18.5, 21.5);
        // Cuts the torn edge from right to left, one tooth per 3.25 units: the first goes up to
        // (16.875, 19.5) and back down to (15.25, 21.5). The fourth ends at x = 5.5, directly
        // under the starting point, so closing the path draws a straight left side.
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
    case KervoIcon::Inventory:
        p.drawRoundedRect(QRectF(3, 4, 18, 5), 1, 1);
        p.drawPolyline(QPolygonF({QPointF(4.5, 9), QPointF(4.5, 20), QPointF(19.5, 20), QPointF(19.5, 9)}));
        p.drawLine(QPointF(9.5, 13), QPointF(14.5, 13));
        break;
    case KervoIcon::PieChart: {
        // Starts at twelve o'clock and runs 270 degrees counter-clockwise to three o'clock,
        // leaving the upper right quarter open. The two lines from the centre (11, 12) close its
        // sides.
        p.drawArc(QRectF(3, 4, 16, 16), 90 * 16, 270 * 16);
        p.drawLine(QPointF(11, 12), QPointF(11, 4));
        p.drawLine(QPointF(11, 12), QPointF(19, 12));
        QPainterPath slice;
        slice.moveTo(13.5, 10);
        slice.lineTo(13.5, 2.5);
        // The negative sweep goes clockwise from the top to the right. The rectangle's centre is
        // (13.5, 10), the point where the path began, so the slice is a true quarter, pulled out
        // of the pie by 2.5 units right and 2 up.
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
    case KervoIcon::Fastfood: {
        // Cup with a straw on the left, burger on the right.
        p.drawPolyline(QPolygonF({QPointF(2.5, 8), QPointF(4, 20), QPointF(9.5, 20), QPointF(11, 8)}));
        p.drawLine(QPointF(2, 8), QPointF(11.5, 8));
        p.drawPolyline(QPolygonF({QPointF(7, 8), QPointF(8, 3), QPointF(10.5, 3)}));
        QPainterPath bun;
        bun.moveTo(12.5, 13);
        // Sweeps clockwise over the top from the left end to (22, 13); closing the path then draws
        // the flat underside of the bun.
        bun.arcTo(QRectF(12.5, 9, 9.5, 8), 180, -180);
        bun.closeSubpath();
        p.drawPath(bun);
        p.drawLine(QPointF(12.5, 16), QPointF(22, 16));
        p.drawRoundedRect(QRectF(12.5, 18.5, 9.5, 2), 1, 1);
        break;
    }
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
    default:
        return false;
    }
    return true;
}

} // namespace tavrin::icon_drawing
