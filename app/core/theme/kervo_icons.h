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
    Tick,        // plain check mark
    Banknotes,   // two stacked notes
    Wallet,
    Card,        // payment card
    Print,
    Scanner,     // scan corners with a scan line
    CameraOff,   // camera struck through
    Keyboard,
    Clipboard,
    ArrowRight,
    Receipt,     // slip with a torn edge
};

// The icon at `size` logical pixels in `color`, sharp at the screen's device pixel ratio.
QPixmap kervoIconPixmap(KervoIcon icon, const QColor& color, int size, qreal devicePixelRatio = 0);
// Qt greys an icon out on a disabled button; keepColorWhenDisabled keeps it as it is, for
// buttons whose disabled look already says so (white icons on the filled buttons).
QIcon kervoIcon(KervoIcon icon, const QColor& color, int size = 24, bool keepColorWhenDisabled = false);

} // namespace tavrin
