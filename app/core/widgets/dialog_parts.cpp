#include "dialog_parts.h"

#include "core/theme/kervo_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tavrin {

namespace {

QString hex(QRgb c) { return kervoColor(c).name(QColor::HexRgb); }

QFrame* roleFrame(const char* role, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("dialogRole", QString::fromLatin1(role));
    return frame;
}

} // namespace

QString DialogParts::styleSheet()
{
    using C = KervoColors;
    QString sheet = QStringLiteral(R"(
QDialog { background: %SURFACE%; }
QLabel { color: %TEXT%; background: transparent; }
QLabel[dialogRole="title"] { font-size: 19px; font-weight: 700; }
QLabel[dialogRole="section"] { font-size: 13px; font-weight: 700; color: %SECONDARY%; }
QLabel[dialogRole="caption"] { font-size: 12px; color: %SECONDARY%; }
QFrame[dialogRole="box"] { background: %FIELD%; border: 1px solid %BORDER%; border-radius: 14px; }
QFrame[dialogRole="divider"] { background: %BORDER%; border: none; max-height: 1px; min-height: 1px; }
QLineEdit {
    background: %SURFACE%; border: 1px solid %INPUTBORDER%; border-radius: 10px; padding: 8px 10px;
    font-size: 14px; color: %TEXT%; selection-background-color: %LIGHTBLUE%; selection-color: %TEXT%; }
QLineEdit:focus { border: 2px solid %BLUE%; padding: 7px 9px; }
QLineEdit:disabled { color: %HINT%; background: %DISABLEDINPUT%; }
QPushButton {
    background: %BLUE%; color: #FFFFFF; border: none; border-radius: 12px; padding: 10px 18px;
    font-size: 14px; font-weight: 600; }
QPushButton:hover { background: %BLUEHOVER%; }
QPushButton:pressed { background: %BLUEPRESSED%; }
QPushButton:disabled { background: %DISABLED%; color: %DISABLEDTEXT%; }
QPushButton[dialogRole="outlined"] { background: %SURFACE%; color: %BLUE%; border: 1px solid %OUTLINED%; }
QPushButton[dialogRole="outlined"]:hover { background: %HOVER%; }
QPushButton[dialogRole="outlined"]:disabled { color: %HINT%; background: %SURFACE%; }
QPushButton[dialogRole="danger"] { background: %DANGER%; color: %SURFACE%; }
QPushButton[dialogRole="danger"]:hover { background: %ERRORTEXT%; }
QPushButton[dialogRole="text"] { background: transparent; color: %BLUE%; padding: 6px 10px; }
QPushButton[dialogRole="text"]:hover { background: %HOVER%; }
QPushButton[dialogRole="text"]:disabled { color: %HINT%; background: transparent; }
QPushButton[dialogRole="iconButton"] { background: transparent; border-radius: 17px; padding: 0; }
QPushButton[dialogRole="iconButton"]:hover { background: %ICONHOVER%; }
QPushButton[dialogRole="iconButton"]:disabled { background: transparent; }
QPushButton[dialogRole="method"] {
    background: %SURFACE%; color: %TEXT%; border: 1px solid %INPUTBORDER%; border-radius: 12px;
    padding: 10px 6px; font-weight: 700; }
QPushButton[dialogRole="method"]:hover { background: %HOVER%; }
QPushButton[dialogRole="method"]:checked { background: %LIGHTBLUE%; border: 2px solid %BLUE%; color: %BLUE%; }
)");
    const std::pair<const char*, QRgb> colours[] = {
        {"%SURFACE%", C::surface},
        {"%TEXT%", C::primaryText},
        {"%SECONDARY%", C::secondaryText},
        {"%FIELD%", C::fieldFill},
        {"%BORDER%", C::border},
        {"%INPUTBORDER%", C::dialogInputBorder},
        {"%LIGHTBLUE%", C::lightBlue},
        {"%BLUEHOVER%", C::brandBlueHover},
        {"%BLUEPRESSED%", C::brandBluePressed},
        {"%BLUE%", C::brandBlue},
        {"%HINT%", C::hintText},
        {"%DISABLEDINPUT%", C::disabledInputFill},
        {"%DISABLEDTEXT%", C::disabledButtonText},
        {"%DISABLED%", C::disabledFill},
        {"%OUTLINED%", C::outlinedBorder},
        {"%HOVER%", C::hoverFill},
        {"%ICONHOVER%", C::iconButtonHover},
        {"%DANGER%", C::danger},
        {"%ERRORTEXT%", C::errorText},
    };
    for (const auto& [key, colour] : colours)
        sheet.replace(QString::fromLatin1(key), hex(colour));
    return sheet;
}

QPushButton* DialogParts::closeButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setIcon(kervoIcon(KervoIcon::Close, kervoColor(KervoColors::secondaryText), 20, true));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(34, 34);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QObject::tr("Close"));
    button->setProperty("dialogRole", QStringLiteral("iconButton"));
    return button;
}

QLabel* DialogParts::iconTile(KervoIcon icon, const QColor& color, const QColor& background, int side,
                              QWidget* parent)
{
    auto* tile = new QLabel(parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(kervoIconPixmap(icon, color, side * 11 / 20));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(background.name(QColor::HexArgb))
                            .arg(side / 4));
    return tile;
}

QLabel* DialogParts::label(const QString& text, const QString& role, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    if (!role.isEmpty())
        l->setProperty("dialogRole", role);
    return l;
}

QFrame* DialogParts::box(QWidget* parent) { return roleFrame("box", parent); }
QFrame* DialogParts::divider(QWidget* parent) { return roleFrame("divider", parent); }

} // namespace tavrin
