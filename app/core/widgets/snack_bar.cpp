#include "snack_bar.h"

#include "core/theme/kervo_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace tavrin {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kBottomMargin = 24;
} // namespace

SnackBar::SnackBar(QWidget* window, const QString& text, bool error)
    : QFrame(window), m_label(new QLabel(text, this)), m_error(error)
{
    setObjectName(QStringLiteral("snackBar"));
    setProperty("error", error);
    setAttribute(Qt::WA_StyledBackground);
    const QColor background = kervoColor(error ? KervoColors::errorBackground : KervoColors::snackBar);
    const QColor foreground = kervoColor(error ? KervoColors::errorText : KervoColors::surface);
    setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border-radius: 8px; }"
                                 "QLabel { color: %2; background: transparent; font-size: 14px; }")
                      .arg(background.name(), foreground.name()));
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_label);
    window->installEventFilter(this);
}

SnackBar* SnackBar::show(QWidget* anchor, const QString& text, int durationMs)
{
    return showIn(anchor, text, durationMs, false);
}

SnackBar* SnackBar::showError(QWidget* anchor, const QString& text, int durationMs)
{
    return showIn(anchor, text, durationMs, true);
}

SnackBar* SnackBar::showIn(QWidget* anchor, const QString& text, int durationMs, bool error)
{
    if (!anchor)
        return nullptr;
    QWidget* window = anchor->window();
    for (SnackBar* old : window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto* bar = new SnackBar(window, text, error);
    bar->place();
    bar->QWidget::show();
    bar->raise();
    QPointer<SnackBar> guard(bar);
    QTimer::singleShot(durationMs, bar, [guard] {
        if (guard)
            guard->deleteLater();
    });
    return bar;
}

QString SnackBar::text() const { return m_label->text(); }

void SnackBar::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const int width = qMin(kMaxWidth, qMax(120, window->width() - 2 * kBottomMargin));
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - kBottomMargin);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace tavrin
