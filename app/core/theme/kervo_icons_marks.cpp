/*
 * Draws status marks, ticks and small control glyphs with plain QPainter calls, one switch case
 * per shape. The caller brings a painter already mapped to the drawing grid, since nothing here
 * scales or moves it. Pen and brush are set first, so a case changes them only where it needs
 * another look. The painter is not saved or restored: its pen and brush stay changed, even when an
 * icon not listed here makes the function return false without drawing.
 */
#include "kervo_icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

// Marks and controls: status marks, ticks and the small buttons' glyphs.

namespace tavrin::icon_drawing {

bool drawMarks(QPainter& p, KervoIcon icon, const QColor& c)
{
    // Coordinates are on a 24 x 24 grid; strokes are 2 units wide with round ends.
    QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case KervoIcon::Error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        // The dot is filled without an outline: the 2-unit pen would add 1 unit all round and grow
        // its radius from 1.3 to 2.3.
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
    case KervoIcon::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case KervoIcon::BoldTick:
        // Only the pen differs from Tick, so this case widens the stroke and runs on into the
        // shared polyline.
        p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        [[fallthrough]];
    case KervoIcon::Tick:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    case KervoIcon::ArrowRight:
        p.drawLine(QPointF(4.5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case KervoIcon::Menu:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        break;
    case KervoIcon::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case KervoIcon::Remove:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case KervoIcon::Edit: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(5, 15.5);
        pencil.lineTo(15.5, 5);
        pencil.lineTo(19, 8.5);
        pencil.lineTo(8.5, 19);
        pencil.closeSubpath();
        p.drawPath(pencil);
        // Both ends lie on the pencil's long sides (x + y is 20.5 and 27.5), so the band spans its
        // full width.
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace tavrin::icon_drawing
