/*
 * Lays a full-window layer over the anchor's window and keeps one panel placed inside it. open()
 * remembers the focused widget, covers the parent and, except for centred panels, runs an
 * animation whose value, m_progress, sets both the panel's offset in panelRect() and the scrim's
 * strength in paintEvent(). Size changes end up in relayout(), which follows the parent's
 * rectangle. A press on the scrim or Escape goes through dismissed() to close(), which gives the
 * focus back and schedules the deletion, so an overlay is good for one opening.
 */
#include "modal_overlay.h"

#include "core/theme/kervo_theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tavrin {

ModalOverlay::ModalOverlay(QWidget* anchor, Placement placement)
    : QWidget(anchor->window()), m_placement(placement)
{
    setObjectName(QStringLiteral("modalOverlay"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    KervoTheme::setRole(m_panel, placement == Placement::Center   ? QStringLiteral("overlayPanelCenter")
                                 : placement == Placement::Bottom ? QStringLiteral("overlayPanelBottom")
                                                                  : QStringLiteral("overlayPanelLeft"));
    m_layout = new QVBoxLayout(m_panel);
    if (placement == Placement::Left) {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_panelWidth = 280;
    } else if (placement == Placement::Bottom) {
        m_layout->setContentsMargins(0, 0, 0, 0);
    } else {
        m_layout->setContentsMargins(24, 22, 24, 18);
        m_layout->setSpacing(12);
    }
    // No layout manages the overlay, so it has to watch the parent's resizes itself to keep
    // covering it.
    parentWidget()->installEventFilter(this);
    hide();
}

void ModalOverlay::setPanelWidth(int width)
{
    m_panelWidth = width;
    relayout();
}

void ModalOverlay::setHeightFactor(qreal factor)
{
    m_heightFactor = factor;
    relayout();
}

void ModalOverlay::open()
{
    // Read before the overlay takes the focus; afterwards the widget to return to would be lost.
    m_previousFocus = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    raise();
    show();
    relayout();
    if (m_initialFocus)
        m_initialFocus->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
    if (m_placement != Placement::Center) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(220);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toReal();
            relayout();
            update();
        });
        // The relayout() above placed the panel at progress 1, so it is moved out of view before
        // the slide starts.
        m_progress = 0.0;
        relayout();
        m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void ModalOverlay::close()
{
    if (m_closing)
        return;
    // Set before the signals go out: a slot that calls close() again returns at once. Deletion
    // waits for the event loop, so slots of closed() can still use the overlay.
    m_closing = true;
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    Q_EMIT closed();
    deleteLater();
}

QRect ModalOverlay::panelRect() const
{
    const QRect r = rect();
    switch (m_placement) {
    case Placement::Center: {
        const int w = qMin(m_panelWidth, r.width() - 32);
        const int hint = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(w)
                                                      : m_panel->sizeHint().height();
        const int h = qMin(hint, r.height() - 32);
        return {r.center().x() - w / 2, r.center().y() - h / 2, w, h};
    }
    case Placement::Bottom: {
        const int h = qRound(r.height() * m_heightFactor);
        // In a window 800 high with factor 0.85, h is 680: progress 0 puts the top at 800, just
        // out of view, 0.5 at 460 and 1 at 120.
        const int y = r.height() - qRound(h * m_progress);
        return {0, y, r.width(), h};
    }
    case Placement::Left: {
        const int w = qMin(m_panelWidth, r.width() - 56);
        const int x = -w + qRound(w * m_progress);
        return {x, 0, w, r.height()};
    }
    }
    return r;
}

void ModalOverlay::relayout()
{
    // On a visible overlay setGeometry() comes back here through resizeEvent(). The comparison
    // ends that round, because the geometry matches by then.
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    m_panel->setGeometry(panelRect());
}

void ModalOverlay::relayoutLater()
{
    QTimer::singleShot(0, this, [this] { relayout(); });
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::resizeEvent(QResizeEvent*)
{
    relayout();
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor scrim = kervoColor(KervoColors::topBar);
    scrim.setAlpha(int(110 * m_progress));
    p.fillRect(rect(), scrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses that the panel's content ignores bubble up to here as well, so the position decides
    // whether the scrim was hit.
    if (!m_panel->geometry().contains(event->position().toPoint()) && m_dismissible) {
        Q_EMIT dismissed();
        close();
    }
    event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        Q_EMIT dismissed();
        close();
        return;
    }
    event->accept();
}

} // namespace tavrin
