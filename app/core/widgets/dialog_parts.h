#pragma once

#include "core/theme/kervo_icons.h"

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace tavrin {

// Pieces inside a KervoDialog: the widgets the dialog's sheet styles, by their roles
// ("dialogTitle", "dialogBox", "dialogIconButton"...).
class DialogParts {
public:
    // Close (x) button for a dialog header; objectName "closeButton".
    static QPushButton* closeButton(QWidget* parent);
    // The icon centred on a square of `background` rounded by `radius` (a quarter of the side
    // when negative; half of it makes a circle). The tile paints its own background: its colour
    // is any the caller picks from the palette.
    static QLabel* iconTile(KervoIcon icon, const QColor& color, const QColor& background, int side,
                            QWidget* parent, int radius = -1);
    // A label in one of the sheet's label roles: "title", "section" or "caption" (the roles
    // "dialogTitle", "dialogSection", "dialogCaption"); empty for none.
    static QLabel* label(const QString& text, const QString& role, QWidget* parent);
    // The light grey rounded box grouping a few rows.
    static QFrame* box(QWidget* parent);
    // A one-pixel horizontal rule.
    static QFrame* divider(QWidget* parent);
};

} // namespace tavrin
