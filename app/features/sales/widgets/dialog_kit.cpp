/*
 * Builds the shared look of the dialogs: colours, line icons, ready-made labels and buttons, one
 * stylesheet and two widgets that paint themselves. An icon starts in iconPixmap, which prepares a
 * scaled painter and hands it to drawIcon; icon, iconTile and closeButton build on the result. The
 * error box and the close button carry a dialogRole property instead of colours, and the selectors
 * in styleSheet match it, so they take their look from a parent that has that sheet set. The
 * spinner and the switch use no sheet and draw from their own state.
 */
#include "dialog_kit.h"

#include "core/theme/kervo_theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace tavrin {

QColor DialogKit::brandBlue() { return kervoColor(KervoColors::brandBlue); }
QColor DialogKit::lightBlue() { return kervoColor(KervoColors::lightBlue); }
QColor DialogKit::border() { return kervoColor(KervoColors::border); }
QColor DialogKit::primaryText() { return kervoColor(KervoColors::primaryText); }
QColor DialogKit::secondaryText() { return kervoColor(KervoColors::secondaryText); }
QColor DialogKit::errorText() { return QColor::fromRgba(0xFF842029); }
QColor DialogKit::errorBackground() { return QColor::fromRgba(0xFFF8D7DA); }
QColor DialogKit::positiveText() { return QColor::fromRgba(0xFF0F5132); }
QColor DialogKit::positiveBackground() { return QColor::fromRgba(0xFFD1E7DD); }
QColor DialogKit::paleYellow() { return QColor::fromRgba(0xFFFFF3CD); }

namespace {

// Works in 24-unit coordinates whatever the final size, so the caller must have scaled the painter
// first. It leaves its pen and brush set on the painter.
void drawIcon(QPainter& p, DialogIcon icon, const QColor& color)
{
    // The width is in grid units and scales with the icon: 1.8 becomes 3.6 pixels at size 48. The
    // round cap also turns the single points of the keyboard icon into visible dots.
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case DialogIcon::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case DialogIcon::Banknotes:
        p.drawRoundedRect(QRectF(2.5, 7, 17, 10), 1.5, 1.5);
        p.drawEllipse(QPointF(11, 12), 2.4, 2.4);
        p.drawLine(QPointF(5, 19.5), QPointF(21.5, 19.5));
        p.drawLine(QPointF(21.5, 19.5), QPointF(21.5, 10));
        break;
    case DialogIcon::Wallet: {
        p.drawRoundedRect(QRectF(3, 6.5, 18, 13), 2.5, 2.5);
        p.drawLine(QPointF(5, 6.5), QPointF(16, 3.5));
        p.drawLine(QPointF(16, 3.5), QPointF(17, 6.5));
        p.drawRoundedRect(QRectF(14.5, 10.5, 6.5, 5), 1.5, 1.5);
        // The fill is switched on only after the outlines are drawn; earlier it would have filled
        // the wallet body too.
        p.setBrush(color);
        p.drawEllipse(QPointF(17.2, 13), 0.8, 0.8);
        break;
    }
    case DialogIcon::Card:
        p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2, 2);
        p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
        p.drawLine(QPointF(6, 14.5), QPointF(10, 14.5));
        break;
    case DialogIcon::Check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    case DialogIcon::Print:
        p.drawRect(QRectF(7, 3.5, 10, 5));
        p.drawRoundedRect(QRectF(3.5, 8.5, 17, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 13.5, 10, 7));
        p.drawLine(QPointF(9, 16.5), QPointF(15, 16.5));
        break;
    case DialogIcon::Scanner:
        // Corner brackets with a scan line.
        p.drawPolyline(QPolygonF({QPointF(3.5, 8), QPointF(3.5, 3.5), QPointF(8, 3.5)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3.5), QPointF(20.5, 3.5), QPointF(20.5, 8)}));
        p.drawPolyline(QPolygonF({QPointF(3.5, 16), QPointF(3.5, 20.5), QPointF(8, 20.5)}));
        p.drawPolyline(QPolygonF({QPointF(16, 20.5), QPointF(20.5, 20.5), QPointF(20.5, 16)}));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        break;
    case DialogIcon::CameraOff:
        p.drawRoundedRect(QRectF(2.5, 7, 13, 10), 2, 2);
        p.drawPolygon(QPolygonF({QPointF(15.5, 10.5), QPointF(21.5, 7.5), QPointF(21.5, 16.5),
                                 QPointF(15.5, 13.5)}));
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case DialogIcon::Keyboard:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        // Keys sit at x = 6, 9, 12, 15 and 18. The four of the next row start at 7.5, half a step
        // further in, which gives the staggered look.
        for (int i = 0; i < 5; ++i)
            p.drawPoint(QPointF(6 + i * 3, 10));
        for (int i = 0; i < 4; ++i)
            p.drawPoint(QPointF(7.5 + i * 3, 12.5));
        p.drawLine(QPointF(8, 15), QPointF(16, 15));
        break;
    case DialogIcon::Clipboard:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 17), 2, 2);
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1.2, 1.2);
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 14.5), QPointF(15.5, 14.5));
        p.drawLine(QPointF(8.5, 18), QPointF(12.5, 18));
        break;
    case DialogIcon::ArrowRight:
        p.drawLine(QPointF(4.5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case DialogIcon::Person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // 0 to 180 is the upper half of the ellipse: the shoulders. The lower half would reach y =
        // 26, off the grid, and is not drawn.
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case DialogIcon::Receipt: {
        QPainterPath path;
        path.moveTo(5.5, 2.5);
        path.lineTo(18.5, 2.5);
        path.lineTo(18.5, 21.5);
        // Cuts the torn lower edge from right to left. Each turn goes 1.625 left and up to 19.5,
        // then 1.625 left and down to 21.5. Four teeth of 3.25 make 13, the full width from 18.5
        // to 5.5, so closing the path draws a straight left side.
        for (int i = 0; i < 4; ++i) {
            path.lineTo(18.5 - 1.625 - i * 3.25, 19.5);
            path.lineTo(18.5 - 3.25 - i * 3.25, 21.5);
        }
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(8.5, 7.5), QPointF(15.5, 7.5));
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 14.5), QPointF(12.5, 14.5));
        break;
    }
    }
}

} // namespace

// The size is in logical pixels, while the memory behind it is in device pixels: size 20 at a
// ratio of 2 allocates 40 x 40 and is still laid out as 20 x 20.
QPixmap DialogKit::iconPixmap(DialogIcon icon, const QColor& color, int size)
{
    // The application-wide ratio is the highest among the screens, so the icon has enough pixels
    // for the sharpest one.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    // Set before the painter opens, so that the painter takes logical coordinates and the scale
    // below needs no ratio in it.
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap starts with undefined contents; without this fill, stray pixels could show
    // between the lines.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the requested size: at size 18 the factor is 0.75, and the grid
    // centre (12, 12) lands on (9, 9).
    p.scale(size / 24.0, size / 24.0);
    drawIcon(p, icon, color);
    return pixmap;
}

QIcon DialogKit::icon(DialogIcon icon, const QColor& color, int size)
{
    QIcon result(iconPixmap(icon, color, size));
    // Without a pixmap of its own for the disabled state, Qt would derive a greyed one from the
    // normal pixmap. Registering the same drawing keeps the caller's colour on a disabled button.
    result.addPixmap(iconPixmap(icon, color, size), QIcon::Disabled);
    return result;
}

QLabel* DialogKit::iconTile(DialogIcon icon, const QColor& color, const QColor& background,
                            int side, QWidget* parent)
{
    auto* tile = new QLabel(parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    // The icon takes 55 percent of the side, rounded down by the integer division: a tile of 40
    // gets an icon of 22.
    tile->setPixmap(iconPixmap(icon, color, side * 11 / 20));
    // A sheet set on the label itself wins over the transparent QLabel background in the dialog's
    // sheet. HexArgb keeps the alpha of the background, which the plain name() would drop. The
    // radius is a quarter of the side, 10 for a tile of 40.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(background.name(QColor::HexArgb))
                            .arg(side / 4));
    return tile;
}

QLabel* DialogKit::errorBox(QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setObjectName(QStringLiteral("errorBox"));
    box->setWordWrap(true);
    // Lets the message be selected with the mouse, for copying.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Set while the label is being built, before its first styling. Qt does not re-evaluate
    // property selectors when a property changes later, unless the widget is polished again.
    box->setProperty("dialogRole", QStringLiteral("error"));
    // Hidden explicitly, because a child would otherwise appear together with its parent, as an
    // empty red box.
    box->hide();
    return box;
}

// Text and visibility change together, so passing an empty message is the way to clear the box.
// The box is dereferenced at once and must not be null.
void DialogKit::showError(QLabel* box, const QString& message)
{
    box->setText(message);
    box->setVisible(!message.isEmpty());
}

// Returns the button unconnected: the caller wires its clicked signal to whatever closing means
// there. The parent, when given, owns it.
QPushButton* DialogKit::closeButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setIcon(icon(DialogIcon::Close, secondaryText(), 20));
    button->setIconSize(QSize(20, 20));
    // The side of 34 is twice the 17px radius of the iconButton rule in styleSheet, which makes
    // the hover background a circle. Change both together.
    button->setFixedSize(34, 34);
    // Push buttons inside a QDialog are auto-default, so without this the Enter key could press
    // Close.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QObject::tr("Close"));
    button->setProperty("dialogRole", QStringLiteral("iconButton"));
    return button;
}

QString DialogKit::styleSheet()
{
    // The names between percent signs are placeholders filled in below. A focused QLineEdit has a
    // 2px border with 7px 9px padding against 1px with 8px 10px otherwise; both add up to 9 and
    // 11, so the text does not shift on focus.
    QString sheet = QStringLiteral(R"(
QDialog { background: #FFFFFF; }
QLabel { color: %TEXT%; background: transparent; }
QLabel[dialogRole="title"] { font-size: 19px; font-weight: 700; }
QLabel[dialogRole="section"] { font-size: 13px; font-weight: 700; color: %SECONDARY%; }
QLabel[dialogRole="caption"] { font-size: 12px; color: %SECONDARY%; }
QLabel[dialogRole="error"] {
    color: %ERRTEXT%; background: %ERRBG%; border: 1px solid #F1AEB5; border-radius: 10px;
    padding: 9px 12px; font-size: 13px; }
QFrame[dialogRole="box"] { background: #F8F9FA; border: 1px solid %BORDER%; border-radius: 14px; }
QFrame[dialogRole="divider"] { background: %BORDER%; border: none; max-height: 1px; min-height: 1px; }
QLineEdit {
    background: #FFFFFF; border: 1px solid #D5DBE5; border-radius: 10px; padding: 8px 10px;
    font-size: 14px; color: %TEXT%; selection-background-color: %LIGHTBLUE%; selection-color: %TEXT%; }
QLineEdit:focus { border: 2px solid %BLUE%; padding: 7px 9px; }
QLineEdit:disabled { color: #9AA0A6; background: #F1F3F4; }
QPushButton {
    background: %BLUE%; color: #FFFFFF; border: none; border-radius: 12px; padding: 10px 18px;
    font-size: 14px; font-weight: 600; }
QPushButton:hover { background: #0A4DB8; }
QPushButton:pressed { background: #08409A; }
QPushButton:disabled { background: #C5D3EA; color: #F5F8FC; }
QPushButton[dialogRole="outlined"] { background: #FFFFFF; color: %BLUE%; border: 1px solid #C9D3E3; }
QPushButton[dialogRole="outlined"]:hover { background: #F3F6FC; }
QPushButton[dialogRole="outlined"]:disabled { color: #9AA0A6; background: #FFFFFF; }
QPushButton[dialogRole="iconButton"] { background: transparent; border-radius: 17px; padding: 0; }
QPushButton[dialogRole="iconButton"]:hover { background: #EEF1F6; }
QPushButton[dialogRole="iconButton"]:disabled { background: transparent; }
QPushButton[dialogRole="method"] {
    background: #FFFFFF; color: %TEXT%; border: 1px solid #D5DBE5; border-radius: 12px;
    padding: 10px 6px; font-weight: 700; }
QPushButton[dialogRole="method"]:hover { background: #F3F6FC; }
QPushButton[dialogRole="method"]:checked { background: %LIGHTBLUE%; border: 2px solid %BLUE%; color: %BLUE%; }
)");
    // The order of the replacements does not matter: with both percent signs included, no
    // placeholder is part of another, as %BLUE% does not occur inside %LIGHTBLUE%. name() writes
    // #RRGGBB, so any alpha in a colour is lost here.
    sheet.replace(QStringLiteral("%TEXT%"), primaryText().name())
        .replace(QStringLiteral("%SECONDARY%"), secondaryText().name())
        .replace(QStringLiteral("%ERRTEXT%"), errorText().name())
        .replace(QStringLiteral("%ERRBG%"), errorBackground().name())
        .replace(QStringLiteral("%BORDER%"), border().name())
        .replace(QStringLiteral("%LIGHTBLUE%"), lightBlue().name())
        .replace(QStringLiteral("%BLUE%"), brandBlue().name());
    return sheet;
}

// The timer is only configured here; showEvent starts it. It is a child of the widget and is
// deleted with it.
SpinnerWidget::SpinnerWidget(const QColor& color, int side, QWidget* parent)
    : QWidget(parent), m_color(color), m_side(side), m_timer(new QTimer(this))
{
    setFixedSize(side, side);
    // Clicks fall through to the widget beneath, so a spinner laid over a button does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 40 ms each make one turn in about half a second. The
        // modulo keeps the angle between 0 and 330.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

QSize SpinnerWidget::sizeHint() const { return {m_side, m_side}; }

void SpinnerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the side but at least 2: a side of 32 gives 4, and anything up to
    // 16 gives 2.
    const qreal w = qMax(2.0, m_side / 8.0);
    QPen pen(m_color, w, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Half of the stroke lies outside the arc's rectangle, so the inset keeps it from being cut
    // off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    // Qt's angles grow counter-clockwise, so the negated start makes the arc turn clockwise. It
    // spans 270 degrees and leaves a quarter open, which makes the turning visible.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

// Ticks only while the widget is visible, so a hidden spinner causes no wake-ups. The angle is
// kept, and the arc resumes where it stopped.
void SpinnerWidget::showEvent(QShowEvent*) { m_timer->start(); }
void SpinnerWidget::hideEvent(QHideEvent*) { m_timer->stop(); }

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    // With this, QAbstractButton flips the checked state on a click or the space key and repaints;
    // paintEvent only reads the state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const { return {44, 24}; }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pill keeps its 44 x 24 size at the left edge when a layout makes the widget larger, and
    // is centred vertically: at a height of 40 it starts at y = 8.
    const QRectF track = QRectF(0, 0, 44, 24).translated(0, (height() - 24) / 2.0);
    const bool on = isChecked();
    p.setPen(on ? Qt::NoPen : QPen(QColor(0xC4, 0xC9, 0xD2), 1.5));
    p.setBrush(on ? DialogKit::brandBlue() : QColor(0xE8, 0xEB, 0xF0));
    // The inset of 0.75 is half the 1.5 border, which keeps the border inside the track. It leaves
    // a height of 22.5, and the radius of 11.25 is half of that, so the ends are full half
    // circles.
    p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), 11.25, 11.25);
    // The knob is 18 wide when on and 14 when off. Its centre stays 12 from the nearer end, at x =
    // 32 or x = 12.
    const qreal d = on ? 18 : 14;
    const QPointF c(on ? track.right() - 12 : track.left() + 12, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : QColor(0x80, 0x86, 0x8B));
    p.drawEllipse(c, d / 2, d / 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(DialogKit::lightBlue(), 2));
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), 13, 13);
    }
}

} // namespace tavrin
