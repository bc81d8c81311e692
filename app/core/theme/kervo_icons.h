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
    Menu,        // three bars
    QrScanner,   // scan corners around a code
    Inventory,   // box with a lid
    PieChart,    // profit split
    Analytics,   // bar chart on a sheet
    QrCode,      // three finder squares
    Logout,      // arrow out of a door
    Fastfood,    // burger and cup
    Edit,        // pencil
    Add,         // plus
    Remove,      // minus
    Payment,     // card, a little taller than Card
    BoldTick,    // Tick with a heavier stroke, for small badges
    ShoppingBag,
    Cart,
    Phone,       // handset with a home bar: an Android installer
    Desktop,     // monitor on a stand: a Windows installer
    SystemUpdate, // arrow down into a tray: an update to install
};

// The icon at `size` logical pixels in `color`, sharp at the screen's device pixel ratio.
QPixmap kervoIconPixmap(KervoIcon icon, const QColor& color, int size, qreal devicePixelRatio = 0);
// Qt greys an icon out on a disabled button; keepColorWhenDisabled keeps it as it is, for
// buttons whose disabled look already says so (white icons on the filled buttons).
QIcon kervoIcon(KervoIcon icon, const QColor& color, int size = 24, bool keepColorWhenDisabled = false);
// The same, but a disabled button shows the icon in its own colour at `disabledOpacity`.
QIcon kervoIconFadedWhenDisabled(KervoIcon icon, const QColor& color, int size = 24,
                                 qreal disabledOpacity = 0.45);

} // namespace tavrin
