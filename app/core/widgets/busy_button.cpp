/*
 * Swaps a button's icon for an animated spinner while work runs. The spinner is a child widget
 * placed by hand rather than by a layout, so its position is recomputed on every resize and every
 * busy change.
 */
#include "busy_button.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"

namespace tavrin {

BusyButton::BusyButton(KervoIcon icon, const QString& text, QWidget* parent, int iconSize)
    : QPushButton(parent),
      m_icon(kervoIcon(icon, kervoColor(KervoColors::onAccent), iconSize, true)),
      m_spinner(new BusySpinner(iconSize - 2, kervoColor(KervoColors::onAccent), this))
{
    // "&" would be read as a keyboard mnemonic marker.
    setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setIcon(m_icon);
    setIconSize(QSize(iconSize, iconSize));
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    setIcon(busy ? QIcon() : m_icon);
    m_spinner->setVisible(busy);
    placeSpinner();
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    placeSpinner();
}

void BusyButton::placeSpinner()
{
    // Keeps a fixed 16 px left margin and centres vertically: a 16 px spinner in a 40 px high
    // button lands at y = 12.
    m_spinner->move(16, (height() - m_spinner->height()) / 2);
}

} // namespace tavrin
