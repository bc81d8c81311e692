/*
 * Draws the remaining group of icons on the caller's 24-unit grid, working in the same way as the
 * other groups: outline pen and empty brush first, then one case per icon. Cases with solid parts
 * draw their outlines first and then drop the pen for the fills. The pen and brush are left as the
 * case set them, so a caller should not count on their state afterwards. The result says whether
 * the icon was drawn here.
 */
#include "kervo_icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

// Devices, people and records: scanning, printing, shifts and notes.

namespace tavrin::icon_drawing {

bool drawDevices(QPainter& p, KervoIcon icon, const QColor& c)
{
    // Coordinates are on a 24 x 24 grid; strokes are 2 units wide with round ends.
    QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Leaves the painter without a pen, so lines, points and arcs drawn after it would not show.
    auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (icon) {
    case KervoIcon::ClockLock: {
        // The clock face is centred on (11, 11). It starts at 60 degrees and runs 250
        // counter-clockwise, stopping at 310, a point that the padlock body covers. The open right
        // side makes room for the shackle.
        p.drawArc(QRectF(2.5, 2.5, 17, 17), 60 * 16, 250 * 16);
        p.drawPolyline(QPolygonF({QPointF(11, 6.5), QPointF(11, 11), QPointF(14, 12.5)}));
        // Padlock at the lower right.
        p.drawArc(QRectF(15, 12.5, 5, 6), 0, 180 * 16);
        // The shackle's half circle ends at y = 15.5; these short sides carry it down to the
        // body's top edge at 16.
        p.drawLine(QPointF(15, 15.5), QPointF(15, 16));
        p.drawLine(QPointF(20, 15.5), QPointF(20, 16));
        // The shackle needs the pen, so it is dropped only now, for the solid body.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(13.2, 16, 8.6, 6.3), 1.2, 1.2);
        break;
    }
    case KervoIcon::Phone:
        p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.2, 2.2);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
        break;
    case KervoIcon::Desktop:
        p.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.8, 1.8);
        p.drawLine(QPointF(12, 16.5), QPointF(12, 20.5));
        p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
        break;
    case KervoIcon::SystemUpdate:
        p.drawLine(QPointF(12, 3), QPointF(12, 14));
        p.drawPolyline(QPolygonF({QPointF(7.5, 9.5), QPointF(12, 14), QPointF(16.5, 9.5)}));
        p.drawPolyline(QPolygonF({QPointF(3.5, 14.5), QPointF(3.5, 20.5), QPointF(20.5, 20.5), QPointF(20.5, 14.5)}));
        break;
    case KervoIcon::Person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        // The rectangle reaches down to y = 26, past the grid, but only its upper half is drawn,
        // so the shoulders end at y = 20.
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case KervoIcon::Notes: {
        QPainterPath sheet;
        sheet.moveTo(14, 3);
        sheet.lineTo(6, 3);
        // The control point is the sheet's corner itself, which rounds it by one unit. The other
        // two rounded corners work the same way.
        sheet.quadTo(5, 3, 5, 4);
        sheet.lineTo(5, 20);
        sheet.quadTo(5, 21, 6, 21);
        sheet.lineTo(18, 21);
        sheet.quadTo(19, 21, 19, 20);
        sheet.lineTo(19, 8);
        // Closing from (19, 8) back to (14, 3) draws the slanted edge of the turned-down corner;
        // the polyline below joins the same two points to form the fold.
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
    case KervoIcon::Logout:
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(5, 4), QPointF(5, 20), QPointF(10, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(20.5, 12));
        p.drawPolyline(QPolygonF({QPointF(16.5, 8), QPointF(20.5, 12), QPointF(16.5, 16)}));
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
        // The strike runs from corner to corner and is drawn over the camera.
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case KervoIcon::Keyboard:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        // With the round pen, each point becomes a dot 2 units wide. The upper row has dots at x =
        // 6, 9, 12, 15 and 18; the lower one sits at 7.5, 10.5, 13.5 and 16.5, half a step across,
        // as on a real keyboard.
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
    case KervoIcon::QrScanner:
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 3), QPointF(8, 3)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3), QPointF(21, 3), QPointF(21, 8)}));
        p.drawPolyline(QPolygonF({QPointF(21, 16), QPointF(21, 21), QPointF(16, 21)}));
        p.drawPolyline(QPolygonF({QPointF(8, 21), QPointF(3, 21), QPointF(3, 16)}));
        p.drawLine(QPointF(6.5, 12), QPointF(17.5, 12));
        // The scan line and corners are stroked above, so the pen can go before the solid blocks
        // of the code.
        fill();
        p.drawRect(QRectF(7, 6.5, 3, 3));
        p.drawRect(QRectF(14, 6.5, 3, 3));
        p.drawRect(QRectF(7, 14.5, 3, 3));
        p.drawRect(QRectF(13.5, 15, 2, 2));
        break;
    case KervoIcon::QrCode:
        // The three outlined squares sit in every corner but the lower right, as in a real QR
        // code. Each gets a solid 2-unit centre below: 3.5 + 6.5 / 2 = 6.75 is the middle of the
        // first, so its dot starts at 5.75.
        p.drawRect(QRectF(3.5, 3.5, 6.5, 6.5));
        p.drawRect(QRectF(14, 3.5, 6.5, 6.5));
        p.drawRect(QRectF(3.5, 14, 6.5, 6.5));
        fill();
        p.drawRect(QRectF(5.75, 5.75, 2, 2));
        p.drawRect(QRectF(16.25, 5.75, 2, 2));
        p.drawRect(QRectF(5.75, 16.25, 2, 2));
        // These four blocks of uneven size fill the lower right corner as loose data cells.
        p.drawRect(QRectF(13.5, 13.5, 3, 3));
        p.drawRect(QRectF(17.5, 17.5, 3, 3));
        p.drawRect(QRectF(17.5, 13.5, 3, 2));
        p.drawRect(QRectF(13.5, 18.5, 2, 2));
        break;
    // An icon added to the enum without a case in some group ends up here, and false is returned
    // with nothing painted.
    default:
        return false;
    }
    return true;
}

} // namespace tavrin::icon_drawing
