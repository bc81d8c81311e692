#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tavrin {

// Small line icons drawn with QPainter on a 24-unit grid, so the app ships no icon font.
enum class KervoIcon {
    Error,       // circle with "!"
    Info,        // circle with "i"
    Check,       // tick in a circle
    PointOfSale, // cash register
    Storefront,  // shop front with awning
    ClockLock,   // clock with a padlock
    Person,
    Cash,        // banknote
    Notes,       // sheet with lines
    Login,       // arrow into a door
    Close,       // x
};

// The icon at `size` logical pixels in `color`, sharp at the screen's device pixel ratio.
QPixmap kervoIconPixmap(KervoIcon icon, const QColor& color, int size, qreal devicePixelRatio = 0);
QIcon kervoIcon(KervoIcon icon, const QColor& color, int size = 24);

} // namespace tavrin
