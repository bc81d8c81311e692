#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace tavrin {

// Line icons of the register frame, drawn with QPainter on a 24-unit grid like the theme's.
enum class RegisterIcon {
    Menu,         // three bars
    QrScanner,    // scan corners around a code
    PointOfSale,  // cash register
    Inventory,    // box with a lid
    PieChart,     // profit split
    Analytics,    // bar chart on a sheet
    QrCode,       // three finder squares
    Logout,       // arrow out of a door
    Fastfood,     // burger and cup
    Edit,         // pencil
    Add,          // plus
    Remove,       // minus
    Payment,      // card
    Tick,         // plain check mark
    ShoppingBag,
    Cart,
};

// Paints the icon into `box` (any size; the 24-unit grid is scaled to it).
void paintRegisterIcon(QPainter& painter, RegisterIcon icon, const QColor& color, const QRectF& box);
QPixmap registerIconPixmap(RegisterIcon icon, const QColor& color, int size, qreal devicePixelRatio = 0);
QIcon registerIcon(RegisterIcon icon, const QColor& color, int size = 24);

} // namespace tavrin
