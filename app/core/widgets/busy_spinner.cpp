/*
 * Draws a turning arc whose shape depends on the wall clock, not on the animation's progress. The
 * looping animation only requests repaints; each paint then asks currentPhase() for the phase. It
 * runs between show and hide events, so a hidden spinner causes no repaints.
 */
#include "busy_spinner.h"

#include "core/theme/kervo_theme.h"

#include <QDateTime>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

namespace tavrin {

namespace {
constexpr int kCycleMs = 1400;
}

BusySpinner::BusySpinner(int diameter, qreal stroke, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(kervoColor(KervoColors::brandBlue)),
      m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("busySpinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(kCycleMs);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

BusySpinner::BusySpinner(int diameter, const QColor& color, QWidget* parent)
    : BusySpinner(diameter, qMax(2.0, diameter / 8.0), parent)
{
    m_color = color;
}

void BusySpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize BusySpinner::sizeHint() const { return {m_diameter, m_diameter}; }

void BusySpinner::showEvent(QShowEvent*) { m_anim->start(); }
void BusySpinner::hideEvent(QHideEvent*) { m_anim->stop(); }

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSpinner(p, rect(), currentPhase(), m_color, m_stroke);
}

qreal BusySpinner::currentPhase()
{
    // The remainder stays below the cycle length, so the phase never reaches 1; 700 ms into a
    // cycle gives 0.5.
    return (QDateTime::currentMSecsSinceEpoch() % kCycleMs) / qreal(kCycleMs);
}

void BusySpinner::paintSpinner(QPainter& p, const QRectF& rect, qreal phase, const QColor& color, qreal stroke)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Half the pen's width falls outside the arc's path, so the rectangle shrinks by that plus
    // half a pixel to avoid clipped edges.
    const qreal inset = stroke / 2 + 0.5;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    // The arc length breathes between 20 and 270 degrees while the whole thing turns.
    const qreal breathe = 0.5 - 0.5 * qCos(phase * 2 * M_PI);
    const qreal span = 20 + 250 * breathe;
    // Two whole turns per cycle, with breathe back at 0, make the cycle's end match its start. At
    // phase 0.5 the span is 270 and the start -480.
    const qreal start = -phase * 720 - breathe * 120;
    // drawArc() takes sixteenths of a degree, and negative angles run clockwise.
    p.drawArc(r, int(start * 16), int(-span * 16));
    p.restore();
}

} // namespace tavrin
