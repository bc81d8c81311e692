#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;
class QPushButton;

namespace tavrin {

// Colours used across the app (ARGB). Use QColor::fromRgba(KervoColors::brandBlue).
struct KervoColors {
    static constexpr QRgb brandBlue = 0xFF0B57D0;
    static constexpr QRgb brandBlueHover = 0xFF0A4DB8;
    static constexpr QRgb brandBluePressed = 0xFF08409A;
    static constexpr QRgb lightBlue = 0xFFD3E3FD;       // icon squares, selected chips
    static constexpr QRgb screenBackground = 0xFFF0F4F9;
    static constexpr QRgb surface = 0xFFFFFFFF;
    static constexpr QRgb border = 0xFFE0E4EC;
    static constexpr QRgb fieldFill = 0xFFF8F9FA;
    static constexpr QRgb primaryText = 0xFF1F1F1F;
    static constexpr QRgb secondaryText = 0xFF5F6368;
    static constexpr QRgb hintText = 0xFF9AA0A6;
    static constexpr QRgb topBar = 0xFF0F172A;          // dark slate
    static constexpr QRgb topBarText = 0xFFF8FAFC;
    static constexpr QRgb errorBackground = 0xFFF8D7DA;
    static constexpr QRgb errorText = 0xFF842029;
    static constexpr QRgb errorBorder = 0xFFF1AEB5;
    static constexpr QRgb danger = 0xFFB3261E;          // destructive buttons, negative amounts
    static constexpr QRgb success = 0xFF146C2E;         // positive amounts, confirmations
    static constexpr QRgb successBackground = 0xFFD1E7DD;
    static constexpr QRgb successText = 0xFF0F5132;     // dark green on successBackground
    static constexpr QRgb warningBackground = 0xFFFFF3CD; // pale yellow
    static constexpr QRgb warningText = 0xFF8A6D00;     // dark amber on warningBackground
    static constexpr QRgb dialogInputBorder = 0xFFD5DBE5;
    static constexpr QRgb outlinedBorder = 0xFFC9D3E3;
    static constexpr QRgb hoverFill = 0xFFF3F6FC;       // outlined and choice buttons under the mouse
    static constexpr QRgb iconButtonHover = 0xFFEEF1F6;
    static constexpr QRgb disabledInputFill = 0xFFF1F3F4;
    static constexpr QRgb disabledButtonText = 0xFFF5F8FC;
    static constexpr QRgb cameraAccent = 0xFF8AB4F8;    // light blue on the dark camera area
    static constexpr QRgb switchTrackOff = 0xFFE8EBF0;
    static constexpr QRgb switchBorderOff = 0xFFC4C9D2;
    static constexpr QRgb switchKnobOff = 0xFF80868B;
    static constexpr QRgb disabledFill = 0xFFC5D3EA;
    static constexpr QRgb snackBar = 0xFF323232;
};

inline QColor kervoColor(QRgb argb) { return QColor::fromRgba(argb); }

// The one (light) theme of the application: palette, font and one application stylesheet.
// Widgets opt into the card / outlined / text looks through the helpers below, which set the
// dynamic properties the stylesheet selects on.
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
    // Gives a widget one of the stylesheet's roles ("kervoRole": "sectionTitle", "metricValue",
    // "negativeValue", "badge", "rule", ...) and re-applies the stylesheet.
    static void setRole(QWidget* w, const QString& role);
    // Re-applies the stylesheet after a dynamic property changed.
    static void repolish(QWidget* w);
};

} // namespace tavrin
