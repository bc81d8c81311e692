#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tavrin {

// Line icons of the back-office screens (catalogue, partners), drawn like KervoIcon on a
// 24-unit grid.
enum class BackOfficeIcon {
    Search,      // magnifier
    Delete,      // waste bin
    CheckBoxOn,  // ticked box
    CheckBoxOff, // empty box
    AddPhoto,    // picture frame with a plus
    Percent,
    Group,       // two people
};

QPixmap backOfficeIconPixmap(BackOfficeIcon icon, const QColor& color, int size, qreal devicePixelRatio = 0);
QIcon backOfficeIcon(BackOfficeIcon icon, const QColor& color, int size = 24);
// A disabled button shows the icon in its own colour, faded.
QIcon backOfficeIconFadedWhenDisabled(BackOfficeIcon icon, const QColor& color, int size = 24);

} // namespace tavrin
