/*
 * Sets up the look of the whole application: a palette, a base font and one application-wide style
 * sheet, which install applies over the Fusion style. The sheet is a template whose marks are
 * replaced with KervoColors values and with the path of arrow and tick images drawn at run time.
 * Single widgets are handled through the kervoRole property: setRole stores it, asks for the
 * role's own sheet, and without one has the widget polished again so that the application sheet's
 * selectors see the new role. withColours and css turn the %name% marks of role sheets into
 * colours.
 */
#include "kervo_theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace tavrin {

namespace {

// Drops the alpha value, so a half-transparent colour would come out solid; KervoTheme::css is the
// variant that keeps it.
QString hex(QRgb c)
{
    // Stylesheets take #RRGGBB; alpha is always opaque for these colours.
    return QColor::fromRgba(c).name(QColor::HexRgb);
}

// Stylesheets take arrows and ticks only as image files: draw them once per process into a
// private temporary folder (1x and @2x).
QString themeImageDir()
{
    // Static, because the style sheet refers to the images by path: the folder has to stay as long
    // as the sheet is in use. QTemporaryDir deletes it when the program ends.
    static QTemporaryDir dir;
    static bool drawn = false;
    // No folder could be made: %IMG% is then replaced with nothing, while the colours and sizes in
    // the sheet still work.
    if (!dir.isValid())
        return QString();
    if (!drawn) {
        // Set before the drawing, so the images are tried once only; later calls just return the
        // path.
        drawn = true;
        // Paints one picture in two resolutions. The function passed in draws on a 12 x 12 grid,
        // whatever the pixel size is.
        auto save = [&](const QString& name, int size, const QColor& color, auto paint) {
            // Qt finds the @2x file by its name on high-density screens, so the style sheet names
            // only the plain one.
            for (int scale : {1, 2}) {
                QImage img(size * scale, size * scale, QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds undefined pixels, so it is cleared before anything is drawn
                // on it.
                img.fill(Qt::transparent);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                // Maps the 12-unit grid to pixels: with size 12 and scale 2 the factor is 2 * 12 /
                // 12 = 2, so point (6, 8) lands on (12, 16) in a 24 x 24 image. The pen grows with
                // it, from 1.8 to 3.6 pixels.
                p.scale(scale * size / 12.0, scale * size / 12.0);
                p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                paint(p);
                // The painter has to let go of the image before it is saved.
                p.end();
                img.save(dir.filePath(scale == 1 ? name + QStringLiteral(".png")
                                                 : name + QStringLiteral("@2x.png")));
            }
        };
        const QColor grey = kervoColor(KervoColors::secondaryText);
        save(QStringLiteral("down"), 12, grey, [](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(2.5, 4.5), QPointF(6, 8), QPointF(9.5, 4.5)}));
        });
        save(QStringLiteral("up"), 12, grey, [](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(2.5, 7.5), QPointF(6, 4), QPointF(9.5, 7.5)}));
        });
        // White, because the tick lies on the brandBlue fill of a checked box.
        save(QStringLiteral("check"), 12, Qt::white, [](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(2.5, 6.2), QPointF(5, 8.7), QPointF(9.7, 3.6)}));
        });
    }
    // A url() in a style sheet needs forward slashes; a backslash would start an escape there.
    return QDir::fromNativeSeparators(dir.path());
}

// Font family, size and text colour come from the application font and palette, not from
// here, so that a widget's own setFont() and palette keep working.
QString buildStyleSheet()
{
    using C = KervoColors;
    // The marks in capitals are replaced one by one below; they are not the %name% marks that
    // withColours handles. Focused fields swap 1 px of padding for the thicker border, 1 + 9 = 2 +
    // 8 above and 1 + 12 = 2 + 11 at the sides, so the text does not jump. Rules of equal weight
    // are settled by their order: the :checked rule of segment stands after its :hover rule, so a
    // chosen segment stays blue under the mouse.
    QString css = QStringLiteral(R"(
QMainWindow, QDialog { background: %SURFACE%; }
QToolTip { background: %TOPBAR%; color: %TOPBARTEXT%; border: none; padding: 6px 8px; border-radius: 6px; }

QFrame[kervoRole="card"] { background: %SURFACE%; border: 1px solid %BORDER%; border-radius: 20px; }
QFrame[kervoRole="card"] QLabel { background: transparent; border: none; }
/* Labels drawn as pills, tiles and boxes repeat their card-scoped selector below: the rule above
   is more specific than a role alone and would strip them inside a card. */

QLabel[kervoRole="title"] { font-size: 22px; font-weight: 700; }
QLabel[kervoRole="subtitle"] { font-size: 13px; color: %SECONDARY%; }
QLabel[kervoRole="fieldLabel"] { font-size: 13px; font-weight: 600; color: %SECONDARY%; }
QLabel[kervoRole="caption"] { font-size: 12px; color: %HINT%; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {
    background: %FIELD%; border: 1px solid %BORDER%; border-radius: 10px;
    padding: 9px 12px; font-size: 14px; color: %TEXT%;
    selection-background-color: %BLUE%; selection-color: white;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus, QDateEdit:focus {
    border: 2px solid %BLUE%; padding: 8px 11px;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: %HINT%; }
QComboBox::drop-down, QDateEdit::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right; width: 28px; border: none; background: transparent;
}
QComboBox::down-arrow, QDateEdit::down-arrow { image: url(%IMG%/down.png); width: 12px; height: 12px; }
QAbstractSpinBox::up-button {
    subcontrol-origin: border; subcontrol-position: top right; width: 26px; border: none; background: transparent;
}
QAbstractSpinBox::down-button {
    subcontrol-origin: border; subcontrol-position: bottom right; width: 26px; border: none; background: transparent;
}
QAbstractSpinBox::up-arrow { image: url(%IMG%/up.png); width: 10px; height: 10px; }
QAbstractSpinBox::down-arrow { image: url(%IMG%/down.png); width: 10px; height: 10px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::down-arrow:disabled { image: none; }
QComboBox QAbstractItemView { background: %SURFACE%; border: 1px solid %BORDER%; selection-background-color: %LIGHTBLUE%; selection-color: %TEXT%; outline: 0; }

QPushButton {
    background: %BLUE%; color: white; border: none; border-radius: 12px;
    padding: 11px 20px; font-size: 14px; font-weight: 600;
}
QPushButton:hover { background: %BLUEHOVER%; }
QPushButton:pressed { background: %BLUEPRESSED%; }
QPushButton:disabled { background: %DISABLED%; color: #F5F8FC; }
QPushButton[kervoRole="outlinedButton"] {
    background: transparent; color: %BLUE%; border: 1px solid %BORDER%;
    font-size: 13.5px; font-weight: 600; padding: 10px 18px;
}
QPushButton[kervoRole="outlinedButton"]:hover { background: #F3F6FC; }
QPushButton[kervoRole="outlinedButton"]:pressed { background: %LIGHTBLUE%; }
QPushButton[kervoRole="outlinedButton"]:disabled { color: %HINT%; }
QPushButton[kervoRole="textButton"] { background: transparent; color: %BLUE%; padding: 8px 12px; }
QPushButton[kervoRole="textButton"]:hover { background: #EEF3FC; }
QPushButton[kervoRole="textButton"]:disabled { color: %HINT%; }
QPushButton[kervoRole="dangerButton"] { background: %DANGER%; }
QPushButton[kervoRole="dangerButton"]:hover { background: #9C1F19; }

QFrame[kervoRole="topBar"] { background: %TOPBAR%; border: none; }
QFrame[kervoRole="topBar"] QLabel { color: %TOPBARTEXT%; background: transparent; }
QLabel[kervoRole="topBarTitle"] { font-size: 18px; font-weight: 700; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: #C9CED6; border-radius: 3px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: #C9CED6; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QTabBar::tab { background: transparent; color: %SECONDARY%; padding: 10px 18px; border: none; border-bottom: 2px solid transparent; font-weight: 600; }
QTabBar::tab:selected { color: %BLUE%; border-bottom: 2px solid %BLUE%; }
QTabWidget::pane { border: none; }

QCheckBox, QRadioButton { spacing: 8px; background: transparent; }
QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %SECONDARY%; border-radius: 4px; background: %SURFACE%; }
QCheckBox::indicator:checked { border-color: %BLUE%; background: %BLUE%; image: url(%IMG%/check.png); }
QCheckBox::indicator:disabled { border-color: %HINT%; }
QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid %SECONDARY%; border-radius: 9px; background: %SURFACE%; }
QRadioButton::indicator:checked {
    border-color: %BLUE%;
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                stop: 0 %BLUE%, stop: 0.55 %BLUE%, stop: 0.62 %SURFACE%, stop: 1 %SURFACE%);
}
QTableView, QListView, QTreeView { background: %SURFACE%; border: 1px solid %BORDER%; border-radius: 12px; gridline-color: %BORDER%; selection-background-color: %LIGHTBLUE%; selection-color: %TEXT%; }
QHeaderView { background: %FIELD%; border: none; }
QTableCornerButton::section { background: %FIELD%; border: none; }
QHeaderView::section { background: %FIELD%; color: %SECONDARY%; border: none; border-bottom: 1px solid %BORDER%; padding: 8px; font-weight: 600; }
QProgressBar { background: %LIGHTBLUE%; border: none; border-radius: 3px; height: 6px; text-align: center; }
QProgressBar::chunk { background: %BLUE%; border-radius: 3px; }
QMenu { background: %SURFACE%; border: 1px solid %BORDER%; padding: 4px; }
QMenu::item { padding: 8px 20px; border-radius: 6px; }
QMenu::item:selected { background: %LIGHTBLUE%; }

QWidget[kervoRole="segmentedSwitch"] { background: %FIELD%; border: 1px solid %BORDER%; border-radius: 12px; }
QPushButton[kervoRole="segment"] { background: transparent; color: %SECONDARY%; border: none; border-radius: 9px; padding: 8px 16px; font-size: 13.5px; }
QPushButton[kervoRole="segment"]:hover { background: %HOVER%; }
QPushButton[kervoRole="segment"]:checked { background: %BLUE%; color: white; }
QLabel[kervoRole="sectionTitle"] { font-size: 16px; font-weight: 700; }
QLabel[kervoRole="metricValue"] { font-size: 22px; font-weight: 800; }
QLabel[kervoRole="metricTitle"] { font-size: 13px; font-weight: 600; }
QLabel[kervoRole="metricSubtitle"] { font-size: 12px; color: %SECONDARY%; }
QLabel[kervoRole="accentValue"] { color: %BLUE%; font-weight: 700; font-size: 16px; }
QLabel[kervoRole="positiveValue"] { color: %SUCCESS%; font-weight: 700; font-size: 16px; }
QLabel[kervoRole="negativeValue"] { color: %DANGER%; font-weight: 700; font-size: 16px; }
QLabel[kervoRole="plainValue"] { font-weight: 700; font-size: 16px; }
QLabel[kervoRole="valueCaption"] { font-size: 12px; color: %SECONDARY%; }
QLabel[kervoRole="errorText"] { color: %DANGER%; font-size: 13px; }
QLabel[kervoRole="note"] { font-size: 13px; font-style: italic; color: %SECONDARY%; }
QLabel[kervoRole="badge"], QFrame[kervoRole="card"] QLabel[kervoRole="badge"] { background: %LIGHTBLUE%; color: %BLUE%; border-radius: 8px; padding: 2px 8px; font-size: 11.5px; font-weight: 700; }
QLabel[kervoRole="badgeOpen"], QFrame[kervoRole="card"] QLabel[kervoRole="badgeOpen"] { background: %SUCCESSBG%; color: %SUCCESSTEXT%; border-radius: 8px; padding: 2px 8px; font-size: 11.5px; font-weight: 700; }
QLabel[kervoRole="badgeClosed"], QFrame[kervoRole="card"] QLabel[kervoRole="badgeClosed"] { background: %FIELD%; color: %SECONDARY%; border: 1px solid %BORDER%; border-radius: 8px; padding: 2px 8px; font-size: 11.5px; font-weight: 700; }
QLabel[kervoRole="iconTile"], QFrame[kervoRole="card"] QLabel[kervoRole="iconTile"] { background: %LIGHTBLUE%; border-radius: 12px; }
QLabel[kervoRole="logoBox"], QFrame[kervoRole="card"] QLabel[kervoRole="logoBox"] { background: %FIELD%; border: 1px dashed %OUTLINED%; border-radius: 14px; color: %HINT%; font-size: 12px; }
QLabel[kervoRole="qrInvalid"], QFrame[kervoRole="card"] QLabel[kervoRole="qrInvalid"] { color: %DANGER%; font-weight: 700; font-size: 14px; background: %SURFACE%; border: 1px solid %BORDER%; border-radius: 12px; }
QLabel[kervoRole="qrPreview"], QFrame[kervoRole="card"] QLabel[kervoRole="qrPreview"] { background: white; border: 1px solid %BORDER%; border-radius: 12px; }
QFrame[kervoRole="rule"] { background: %BORDER%; border: none; min-height: 1px; max-height: 1px; }
QFrame[kervoRole="warningBox"] { background: %ERRORBG%; border: 1px solid %ERRORBORDER%; border-radius: 12px; }
QFrame[kervoRole="warningBox"] QLabel { color: %ERRORTEXT%; background: transparent; }
QFrame[kervoRole="strip"] { background: %FIELD%; border: 1px solid %BORDER%; border-radius: 10px; }
QWidget[kervoRole="page"] { background: %SCREEN%; }
QListView[kervoRole="plainList"] { background: transparent; border: none; }
)");
    css.replace(QStringLiteral("%IMG%"), themeImageDir());
    // Each pattern includes both percent signs, so the order of these lines is free: %BLUE%
    // matches neither inside %LIGHTBLUE% nor inside %BLUEHOVER%. A new mark in the sheet needs a
    // line here, or it stays in the text as it is, without any message.
    css.replace(QStringLiteral("%TEXT%"), hex(C::primaryText));
    css.replace(QStringLiteral("%SURFACE%"), hex(C::surface));
    css.replace(QStringLiteral("%BORDER%"), hex(C::border));
    css.replace(QStringLiteral("%FIELD%"), hex(C::fieldFill));
    css.replace(QStringLiteral("%SECONDARY%"), hex(C::secondaryText));
    css.replace(QStringLiteral("%HINT%"), hex(C::hintText));
    css.replace(QStringLiteral("%BLUEHOVER%"), hex(C::brandBlueHover));
    css.replace(QStringLiteral("%BLUEPRESSED%"), hex(C::brandBluePressed));
    css.replace(QStringLiteral("%BLUE%"), hex(C::brandBlue));
    css.replace(QStringLiteral("%LIGHTBLUE%"), hex(C::lightBlue));
    css.replace(QStringLiteral("%DISABLED%"), hex(C::disabledFill));
    css.replace(QStringLiteral("%DANGER%"), hex(C::danger));
    css.replace(QStringLiteral("%TOPBARTEXT%"), hex(C::topBarText));
    css.replace(QStringLiteral("%TOPBAR%"), hex(C::topBar));
    css.replace(QStringLiteral("%HOVER%"), hex(C::hoverFill));
    css.replace(QStringLiteral("%SUCCESSBG%"), hex(C::successBackground));
    css.replace(QStringLiteral("%SUCCESSTEXT%"), hex(C::successText));
    css.replace(QStringLiteral("%SUCCESS%"), hex(C::success));
    css.replace(QStringLiteral("%OUTLINED%"), hex(C::outlinedBorder));
    css.replace(QStringLiteral("%ERRORBG%"), hex(C::errorBackground));
    css.replace(QStringLiteral("%ERRORBORDER%"), hex(C::errorBorder));
    css.replace(QStringLiteral("%ERRORTEXT%"), hex(C::errorText));
    css.replace(QStringLiteral("%SCREEN%"), hex(C::screenBackground));
    return css;
}

// Gives widgets the colours that the style sheet does not name, such as the text of a plain label.
// A setColor call without a group sets active, inactive and disabled widgets alike.
QPalette buildPalette()
{
    using C = KervoColors;
    QPalette p;
    const QColor text = kervoColor(C::primaryText);
    p.setColor(QPalette::Window, kervoColor(C::screenBackground));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, kervoColor(C::surface));
    p.setColor(QPalette::AlternateBase, kervoColor(C::fieldFill));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, kervoColor(C::hintText));
    p.setColor(QPalette::Button, kervoColor(C::surface));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, kervoColor(C::brandBlue));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kervoColor(C::brandBlue));
    p.setColor(QPalette::ToolTipBase, kervoColor(C::topBar));
    p.setColor(QPalette::ToolTipText, kervoColor(C::topBarText));
    // The disabled colours come last, because the calls above without a group would overwrite
    // them.
    p.setColor(QPalette::Disabled, QPalette::Text, kervoColor(C::hintText));
    p.setColor(QPalette::Disabled, QPalette::WindowText, kervoColor(C::hintText));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, kervoColor(C::hintText));
    return p;
}

} // namespace

QStringList KervoTheme::fontFamilies()
{
    // In order of preference: Qt moves on to the next family when one is not installed.
    return {QStringLiteral("Segoe UI"), QStringLiteral("Inter"), QStringLiteral("Noto Sans"),
            QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"),
            QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans")};
}

QFont KervoTheme::font(int pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setFamilies(fontFamilies());
    // Pixels rather than points, to agree with the px sizes in the style sheets. The size must be
    // above zero.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    // Steers Qt to a sans-serif face when none of the listed families is found.
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Gathers the three parts without touching the application. Each call builds the palette and the
// sheet anew, while the image files are drawn once.
KervoTheme::Theme KervoTheme::lightTheme()
{
    return Theme{buildPalette(), font(14), buildStyleSheet()};
}

// The style is set first, and palette, font and sheet then go on top of it. create gives null when
// Fusion is not available, in which case the current style stays. The application takes ownership
// of the style object, so it is not deleted here.
void KervoTheme::install(QApplication& app)
{
    // Fusion draws the same on every platform, so the stylesheet looks the same everywhere.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    const Theme theme = lightTheme();
    app.setPalette(theme.palette);
    app.setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

// These four roles have no entry in the table of role sheets, so setRole only marks the widget and
// the look comes from the sheets above it: the application's, or a dialog's where it names the
// role. The card rules select QFrame, so a plain QWidget would get the role but not the frame. A
// widget holds one role, and the last call wins.
void KervoTheme::makeCard(QWidget* w) { setRole(w, QStringLiteral("card")); }
void KervoTheme::makeOutlined(QPushButton* b) { setRole(b, QStringLiteral("outlinedButton")); }
void KervoTheme::makeTextButton(QPushButton* b) { setRole(b, QStringLiteral("textButton")); }
// In the application sheet this role changes only the background; white text, padding and corners
// still come from the plain QPushButton rule.
void KervoTheme::makeDanger(QPushButton* b) { setRole(b, QStringLiteral("dangerButton")); }

// A widget has one graphics effect: setGraphicsEffect takes ownership of the new one and deletes
// the one before, so a second call replaces the shadow instead of adding to it. The horizontal
// offset is 0, so the shadow falls straight down by dy. alpha runs from 0, invisible, to 255,
// solid black.
void KervoTheme::addSoftShadow(QWidget* w, qreal blur, qreal dy, int alpha)
{
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    shadow->setColor(QColor(0, 0, 0, alpha));
    w->setGraphicsEffect(shadow);
}

// Opaque colours take the short #RRGGBB form, others rgba() with alpha as a fraction. Red 16,
// green 32, blue 48 and alpha 128 give rgba(16, 32, 48, 0.50), as 128 / 255 is 0.502.
QString KervoTheme::css(QRgb argb)
{
    const QColor c = kervoColor(argb);
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // QString::number writes a point as the decimal sign in any locale; a comma would read as one
    // more argument.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 2));
}

// Copies the text piece by piece and puts a colour in place of each %name%, in a single pass, so
// inserted text is not searched again. Text without marks comes back unchanged and empty text
// stays empty, which sheet needs for roles that have no entry.
QString KervoTheme::withColours(QString css)
{
    // The macro turns each colour of the list into a pair of its name as text and its value, so a
    // colour added to the list can be used as %name% with no further step here.
    static const QHash<QString, QRgb> colours = {
#define TAVRIN_KERVO_COLOR_ENTRY(name, argb) {QStringLiteral(#name), argb},
        TAVRIN_KERVO_COLORS(TAVRIN_KERVO_COLOR_ENTRY)
#undef TAVRIN_KERVO_COLOR_ENTRY
    };
    // Letters only: a colour name with a digit or an underscore would not be found.
    static const QRegularExpression token(QStringLiteral("%([A-Za-z]+)%"));
    QString out;
    // Position just after the last mark handled; the text before it is already in the result.
    qsizetype from = 0;
    for (auto it = token.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between two marks. In color: %danger%; the mark starts at 7 and ends at
        // 15, so the first 7 characters are copied, the colour is added, and the rest is taken
        // from 15 on.
        out += QStringView(css).mid(from, m.capturedStart() - from);
        const auto colour = colours.constFind(m.captured(1));
        // Stops a debug build at a misspelt name. In a release build the check is gone, and the
        // next line keeps the mark as it was written.
        Q_ASSERT_X(colour != colours.cend(), "KervoTheme::withColours", "unknown colour name");
        out += colour != colours.cend() ? KervoTheme::css(*colour) : m.captured(0);
        from = m.capturedEnd();
    }
    // The rest after the last mark, or the whole text when there was none.
    out += QStringView(css).mid(from);
    return out;
}

// Gives a widget its one role and brings its look up to date in one of three ways. A role with its
// own sheet, such as errorBox, replaces the widget's sheet. An empty role clears a sheet that is
// still set. Otherwise, as for card, the widget is only polished again, and a sheet it already has
// stays in place.
void KervoTheme::setRole(QWidget* w, const QString& role)
{
    // The property comes first, because selectors such as QFrame[kervoRole="errorBox"] are matched
    // against it as soon as the sheet is set.
    w->setProperty("kervoRole", role);
    const QString own = sheet(role);
    // setStyleSheet makes Qt work out the widget's look again, so this path needs no repolish.
    if (!own.isEmpty())
        w->setStyleSheet(own);
    else if (role.isEmpty() && !w->styleSheet().isEmpty())
        w->setStyleSheet(QString()); // no role: the previous role's own sheet goes too
    else
        repolish(w);
}

// Qt does not match selectors again when a dynamic property changes. Taking the style off and
// putting it on again makes it do so; call this after changing any property that a sheet's
// selector tests.
void KervoTheme::repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    // Asks for a repaint at the next turn of the event loop, so several calls in a row lead to one
    // repaint.
    w->update();
}

} // namespace tavrin
