#pragma once

#include "core/theme/palette/kervo_colors.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;
class QPushButton;

namespace tavrin {


// The one (light) theme of the application: palette, font and one application stylesheet.
// Widgets opt into the card / outlined / text looks through the helpers below: the button looks
// are the roles "outlinedButton", "textButton" and "dangerButton" (see setRole).
class KervoTheme {
public:
    struct Theme {
        QPalette palette;
        QFont font;
        QString styleSheet;
    };

    static Theme lightTheme();
    // Installs lightTheme() on the application (style, palette, font, stylesheet).
    static void install(QApplication& app);

    // "Segoe UI" first, then look-alikes found on other systems.
    static QStringList fontFamilies();
    // The application font at `pixelSize` and `weight`.
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

    // Looks: a white card with the light border and radius 20.
    static void makeCard(QWidget* w);
    // Outlined secondary button (blue text, light border).
    static void makeOutlined(QPushButton* b);
    // Flat text button in brand blue.
    static void makeTextButton(QPushButton* b);
    // Filled button in the danger colour.
    static void makeDanger(QPushButton* b);
    // A soft drop shadow (black at 6 %, blur 24, offset 10 down) unless told otherwise.
    static void addSoftShadow(QWidget* w, qreal blur = 24, qreal dy = 10, int alpha = 15);
    // Re-applies the stylesheet after a dynamic property changed.
    static void repolish(QWidget* w);

    // Gives `w` the look of `role`: sets its "kervoRole" property, which the application style
    // sheet selects on, and installs the role's own sheet where the theme has one (the
    // screens' and dialogs' looks in kervo_sheets.cpp).
    static void setRole(QWidget* w, const QString& role);
    // The role's own style sheet with its colours filled in; empty when it has none.
    static QString sheet(const QString& role);
    // `css` with every %colourName% (a KervoColors name) replaced by that colour.
    static QString withColours(QString css);
    // A colour as style sheet text: #rrggbb, or rgba(...) when it is not opaque.
    static QString css(QRgb argb);
};

} // namespace tavrin
