#include "dialog_parts.h"

#include "core/theme/kervo_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tavrin {

namespace {

QFrame* roleFrame(const char* role, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("dialogRole", QString::fromLatin1(role));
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
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_background);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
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
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QObject::tr("Close"));
    button->setProperty("dialogRole", QStringLiteral("iconButton"));
    return button;
}

QLabel* DialogParts::iconTile(KervoIcon icon, const QColor& color, const QColor& background, int side,
                              QWidget* parent, int radius)
{
    auto* tile = new IconTile(background, radius < 0 ? side / 4 : radius, parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(kervoIconPixmap(icon, color, side * 11 / 20));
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
