/*
 * Shows a short message over the bottom of a window and removes it after a delay. Both show
 * overloads end in the one that takes a kind: it clears any bar already in the window, builds a
 * new one, places it and starts its timer. The bar is a child of the window and filters its
 * events, so it is placed again on each resize.
 */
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

SnackBar::SnackBar(QWidget* window, const QString& text, Kind kind)
    : QFrame(window), m_label(new QLabel(text, this)), m_kind(kind)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, kind == Kind::Info    ? QStringLiteral("snackBarInfo")
                              : kind == Kind::Error ? QStringLiteral("snackBarError")
                                                    : QStringLiteral("snackBar"));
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
    return show(anchor, text, Kind::Plain, durationMs);
}

SnackBar* SnackBar::show(QWidget* anchor, const QString& text, Kind kind, int durationMs)
{
    if (!anchor)
        return nullptr;
    QWidget* window = anchor->window();
    // Old bars are hidden at once because deleteLater keeps them alive until control returns to
    // the event loop.
    for (SnackBar* old : window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto* bar = new SnackBar(window, text, kind);
    bar->place();
    // The static show overloads hide the inherited one, so the base class must be named.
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
    // A window 1000 wide gives 560, one 400 wide gives 352, and the result is never below 120. The
    // width is fixed before adjustSize so that the height fits the wrapped text.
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
