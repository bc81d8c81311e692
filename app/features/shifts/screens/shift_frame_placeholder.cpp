/*
 * Shows an open shift as a fixed top bar with its number and cashier above a centred starting cash
 * amount, all filled in once by the constructor.
 */
#include "shift_frame_placeholder.h"

#include "core/format.h"
#include "core/theme/kervo_theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

// The shift is copied into m_shift, so shift() stays valid after the caller's object is gone; the
// labels are not refreshed later.
ShiftFramePlaceholder::ShiftFramePlaceholder(const Shift& shift, QWidget* parent)
    : QWidget(parent), m_shift(shift)
{
    setObjectName(QStringLiteral("registerFrame"));
    setAutoFillBackground(true);

    auto* bar = new QFrame(this);
    bar->setProperty("kervoRole", QStringLiteral("topBar"));
    bar->setFixedHeight(60);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(20, 0, 20, 0);
    // A shift without an id has no number to show and reads "Shift #0".
    auto* title = new QLabel(QStringLiteral("Shift #%1").arg(shift.id.value_or(0)), bar);
    title->setObjectName(QStringLiteral("shiftTitle"));
    title->setProperty("kervoRole", QStringLiteral("topBarTitle"));
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    auto* cashier = new QLabel(shift.cashierName, bar);
    cashier->setObjectName(QStringLiteral("shiftCashier"));
    barLayout->addWidget(cashier);

    auto* body = new QLabel(QStringLiteral("Starting cash %1").arg(formatMoney(shift.startingCash)), this);
    body->setObjectName(QStringLiteral("shiftStartingCash"));
    body->setAlignment(Qt::AlignCenter);
    body->setProperty("kervoRole", QStringLiteral("subtitle"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    // Stretch 1 gives the body all the height left under the 60 px bar.
    layout->addWidget(body, 1);
}

} // namespace tavrin
