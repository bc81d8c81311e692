#include "screen_host.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tavrin {

ScreenHost::ScreenHost(QWidget* parent) : QWidget(parent), m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("screenHost"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void ScreenHost::replace(QWidget* next, int fadeMs)
{
    QPointer<QWidget> old = m_current;
    // The old screen's last picture stays under the new one while it fades in: a cross-fade,
    // not a fade from the empty background.
    QLabel* backdrop = nullptr;
    if (fadeMs > 0 && old && old->isVisible()) {
        backdrop = new QLabel(this);
        backdrop->setObjectName(QStringLiteral("fadeBackdrop"));
        backdrop->setPixmap(old->grab());
        backdrop->setGeometry(m_stack->geometry());
        backdrop->show();
        backdrop->stackUnder(m_stack);
    }
    // Sized before it is shown, so its first frame already has the layout of this width.
    next->resize(m_stack->size());
    m_current = next;
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    if (old) {
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (fadeMs > 0) {
        auto* effect = new QGraphicsOpacityEffect(next);
        effect->setOpacity(0.0);
        next->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", next);
        anim->setDuration(fadeMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        QPointer<QWidget> guard = next;
        QPointer<QLabel> under = backdrop;
        connect(anim, &QPropertyAnimation::finished, next, [guard, under] {
            if (guard)
                guard->setGraphicsEffect(nullptr); // effects slow painting; drop it once shown
            if (under)
                under->deleteLater();
        });
        if (backdrop)
            connect(next, &QObject::destroyed, backdrop, &QObject::deleteLater);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    Q_EMIT screenChanged(next);
}

ScreenHost* ScreenHost::of(const QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* host = qobject_cast<ScreenHost*>(p))
            return host;
    return nullptr;
}

} // namespace tavrin
