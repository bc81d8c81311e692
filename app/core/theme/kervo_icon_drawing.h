#pragma once

#include "kervo_icons.h"

class QColor;
class QPainter;

// The drawing of each icon, grouped by kind. Each draws on a 24 x 24 grid and returns false
// for icons of another group.
namespace tavrin::icon_drawing {

bool drawMarks(QPainter& p, KervoIcon icon, const QColor& c);
bool drawCommerce(QPainter& p, KervoIcon icon, const QColor& c);
bool drawDevices(QPainter& p, KervoIcon icon, const QColor& c);

} // namespace tavrin::icon_drawing
