/*
 * Draws a rounded 270-degree arc whose start angle a timer moves, one full turn in 60 ticks of 16
 * ms, while show and hide events start and stop that timer.
 */
#include "busy_indicator.h"

#include <QPainter>
#include <QTimer>

namespace tavrin {

BusyIndicator::BusyIndicator(int size, qreal stroke, QWidget* parent)
    : QWidget(parent), m_size(size), m_stroke(stroke), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(size, size);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen plus one pixel keeps the stroke inside the widget: 3.5 gives 2.75.
    const qreal inset = m_stroke / 2 + 1;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent*)
{
    m_timer->start();
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

} // namespace tavrin
