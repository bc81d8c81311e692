#include "shift_frame_placeholder.h"

#include "core/format.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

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
    auto* title = new QLabel(QStringLiteral("Shift #%1").arg(shift.id.value_or(0)), bar);
    title->setObjectName(QStringLiteral("shiftTitle"));
    title->setProperty("kervoRole", QStringLiteral("topBarTitle"));
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    auto* person = new QLabel(bar);
    person->setPixmap(kervoIconPixmap(KervoIcon::Person, kervoColor(KervoColors::topBarText), 18));
    barLayout->addWidget(person);
    auto* cashier = new QLabel(shift.cashierName, bar);
    cashier->setObjectName(QStringLiteral("shiftCashier"));
    barLayout->addWidget(cashier);

    auto* card = new QFrame(this);
    KervoTheme::makeCard(card);
    card->setFixedWidth(420);
    auto* form = new QFormLayout(card);
    form->setContentsMargins(28, 24, 28, 24);
    form->setHorizontalSpacing(24);
    form->setVerticalSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Shift open"), card);
    heading->setProperty("kervoRole", QStringLiteral("title"));
    form->addRow(heading);
    auto* startingCash = new QLabel(formatMoney(shift.startingCash), card);
    startingCash->setObjectName(QStringLiteral("shiftStartingCash"));
    form->addRow(QStringLiteral("Cashier"), new QLabel(shift.cashierName, card));
    form->addRow(QStringLiteral("Starting cash"), startingCash);
    form->addRow(QStringLiteral("Expected cash"), new QLabel(formatMoney(shift.expectedCash), card));
    form->addRow(QStringLiteral("Opened"), new QLabel(formatReceiptDateTime(shift.openedAt), card));
    if (shift.notes && !shift.notes->isEmpty())
        form->addRow(QStringLiteral("Notes"), new QLabel(*shift.notes, card));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

} // namespace tavrin
