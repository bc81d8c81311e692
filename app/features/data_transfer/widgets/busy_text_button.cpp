/*
 * Combines two independent flags into one look: apply() sets the text, the enabled state and the
 * spinner from both, so the setters can be called in any order.
 */
#include "busy_text_button.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"

namespace tavrin {

BusyTextButton::BusyTextButton(const QString& text, const QString& busyText, QWidget* parent)
    : QPushButton(text, parent), m_idleText(text), m_busyText(busyText)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(42);
    m_spinner = new BusySpinner(16, kervoColor(KervoColors::surface), this);
    m_spinner->setObjectName(objectName() + QStringLiteral("Spinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
}

void BusyTextButton::setBusy(bool busy)
{
    m_busy = busy;
    apply();
}

void BusyTextButton::setBlocked(bool blocked)
{
    m_blocked = blocked;
    apply();
}

void BusyTextButton::apply()
{
    // The leading spaces keep the text clear of the spinner, which lies over the button's left
    // edge.
    setText(m_busy ? QStringLiteral("      ") + m_busyText : m_idleText);
    setEnabled(!m_busy && !m_blocked);
    m_spinner->setVisible(m_busy);
    // Centres the spinner: one 16 high in a button 42 high sits at y = 13.
    m_spinner->move(14, (height() - m_spinner->height()) / 2);
}

void BusyTextButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    m_spinner->move(14, (height() - m_spinner->height()) / 2);
}

} // namespace tavrin
