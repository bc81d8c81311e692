#include "screen_host.h"

#include <QGraphicsOpacityEffect>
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
        connect(anim, &QPropertyAnimation::finished, next, [guard] {
            if (guard)
                guard->setGraphicsEffect(nullptr); // effects slow painting; drop it once shown
        });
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
