/*
 * Paints a checkable button as a 44 by 24 pill, its knob at the right when checked and at the left
 * otherwise; clicks and the checked state come from QAbstractButton.
 */
#include "toggle_switch.h"

#include "core/theme/kervo_theme.h"

#include <QPainter>

namespace tavrin {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const { return {44, 24}; }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    using C = KervoColors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track keeps its size and is centred vertically: in a widget 40 high it starts at y = 8.
    const QRectF track = QRectF(0, 0, 44, 24).translated(0, (height() - 24) / 2.0);
    const bool on = isChecked();
    p.setPen(on ? Qt::NoPen : QPen(kervoColor(C::switchBorderOff), 1.5));
    p.setBrush(kervoColor(on ? C::brandBlue : C::switchTrackOff));
    // The inset is half the 1.5 pen, so the border stays inside the track.
    p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), 11.25, 11.25);
    const qreal d = on ? 18 : 14;
    const QPointF c(on ? track.right() - 12 : track.left() + 12, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(kervoColor(on ? C::switchKnobOn : C::switchKnobOff));
    p.drawEllipse(c, d / 2, d / 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kervoColor(C::lightBlue), 2));
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), 13, 13);
    }
}

} // namespace tavrin
