/*
 * Builds small dialog widgets whose look comes mostly from a theme role set on them. The icon tile
 * is the exception: it paints its own background, since its colour varies per call. Widgets are
 * handed to the given parent, which then owns them; with a null parent the caller does.
 */
#include "dialog_parts.h"

#include "core/theme/kervo_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tavrin {

namespace {

QFrame* roleFrame(const QString& role, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    KervoTheme::setRole(frame, role);
    return frame;
}

// A label over a rounded square of one colour.
class IconTile : public QLabel {
public:
    IconTile(const QColor& background, int radius, QWidget* parent)
        : QLabel(parent), m_background(background), m_radius(radius)
    {
    }

protected:
    // Fills the rounded square first, then lets QLabel draw the pixmap over it.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_background);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        // QLabel opens its own painter on this widget, and only one may be active at a time.
        p.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_background;
    int m_radius;
};

} // namespace

QPushButton* DialogParts::closeButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setIcon(kervoIcon(KervoIcon::Close, kervoColor(KervoColors::secondaryText), 20, true));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(34, 34);
    // Push buttons in a QDialog are auto-default, so Enter could otherwise close the dialog.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QObject::tr("Close"));
    KervoTheme::setRole(button, QStringLiteral("dialogIconButton"));
    return button;
}

QLabel* DialogParts::iconTile(KervoIcon icon, const QColor& color, const QColor& background, int side,
                              QWidget* parent, int radius)
{
    // Side 36 with a negative radius gives 9; passing 18 gives a circle.
    auto* tile = new IconTile(background, radius < 0 ? side / 4 : radius, parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    // Multiplying first keeps the integer division useful: 36 * 11 / 20 = 19, while 11 / 20 alone
    // would be 0.
    tile->setPixmap(kervoIconPixmap(icon, color, side * 11 / 20));
    return tile;
}

// Role "title" is set as "dialogTitle"; plain text format keeps markup in the text from being
// rendered.
QLabel* DialogParts::label(const QString& text, const QString& role, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    // The sheet's label roles carry the dialog's prefix so they never take the look of the
    // application's roles of the same short name ("title", "caption") outside a dialog.
    if (!role.isEmpty())
        KervoTheme::setRole(l, QStringLiteral("dialog") + role.left(1).toUpper() + role.mid(1));
    return l;
}

QFrame* DialogParts::box(QWidget* parent) { return roleFrame(QStringLiteral("dialogBox"), parent); }
QFrame* DialogParts::divider(QWidget* parent) { return roleFrame(QStringLiteral("dialogDivider"), parent); }

} // namespace tavrin
