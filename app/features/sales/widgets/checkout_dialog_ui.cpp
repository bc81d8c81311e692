/*
 * Builds the checkout dialog's widgets and fits their spacing to the window. metricsFor() turns
 * the window area into one Metrics value, which the header, the spacing and most of the box
 * builders read, so all parts agree on whether the layout is compact. buildUi() then puts the
 * customer box, bill box, method buttons and the two payment pages into the scrolling body and the
 * confirm button into the footer. The builders store the widgets that change later in members and
 * leave their texts empty; refresh() fills them, so it may run only after buildUi() has finished.
 */
#include "checkout_dialog.h"

#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/toggle_switch.h"
#include "features/sales/models/sale.h"
#include "features/sales/widgets/payment_qr_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// The checkout's widgets, built once; what they show is kept current by refresh().

namespace tavrin {

namespace {
const QString kTitle = QStringLiteral("Checkout & Payment");
const QString kCustomerLabel = QStringLiteral("Customer Name (Optional)");
const QString kCustomerHint = QStringLiteral("e.g. Juan Dela Cruz / Table 4");
const QString kPrioritySwitch = QStringLiteral("Assign Priority / Order Number");
const QString kPriorityExplanation =
    QStringLiteral("Prints large order number on receipt for food & counter pickup");
const QString kDiscountLabel = QStringLiteral("Discount (PHP)");
const QString kTotalPayable = QStringLiteral("TOTAL PAYABLE");
const QString kPaymentMethod = QStringLiteral("Payment Method");
const QString kCashTendered = QStringLiteral("Cash Tendered (PHP)");
const QString kPeso = QStringLiteral("\u20B1");

// Decimal inputs: digits, one point and a leading minus; anything else pasted counts as 0.
QValidator* decimalValidator(QObject* parent)
{
    // Each part is optional, so "", "-", "12." and ".5" are all accepted while typing; "1,000" and
    // "1.2.3" are not. The getters therefore have to cope with text that is not yet a number.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*\\.?\\d*")), parent);
}

} // namespace

// A 1280 x 720 window is compact but not narrow: gap 6, pad 18, box margin 6. At 1920 x 1080 the
// values are 12, 22 and 10. A 500 wide window is narrow, and so compact at any height, with pad
// 14. The window is measured once, so later resizing does not change the spacing.
CheckoutDialog::Metrics CheckoutDialog::metricsFor(QWidget* parent)
{
    Metrics m;
    m.area = windowArea(parent);
    m.narrow = m.area.width() < 600;
    // Below this height the cashier would scroll to see the change or the QR: tighten up.
    m.compact = m.narrow || m.area.height() < kRoomyHeight;
    m.gap = m.compact ? 6 : 12;
    m.pad = m.narrow ? 14 : (m.compact ? 18 : 22);
    m.boxMargin = m.compact ? 6 : 10;
    return m;
}

// Static, like metricsFor() and spacing(), because the result goes to the base class constructor,
// before this object's members exist.
KervoDialog::Header CheckoutDialog::header(const Metrics& m)
{
    return {.title = kTitle, .icon = KervoIcon::Receipt, .tileSize = m.compact ? 32 : 36};
}

// Several values are derived from pad. A roomy pad of 22 gives a header of 22, 16, 14, 4 and a
// footer of 22, 10, 22, 18; a compact pad of 18 gives 18, 8, 10, 2 and 18, 6, 18, 8. The smallest
// pad is 14, so none of the subtractions goes below zero.
KervoDialog::Spacing CheckoutDialog::spacing(const Metrics& m)
{
    return {.header = {m.pad, m.compact ? 8 : m.pad - 6, m.pad - 8, m.compact ? 2 : 4},
            .headerSpacing = 8,
            .body = {m.pad, 2, m.pad, 4},
            .bodySpacing = m.gap,
            .footer = {m.pad, m.compact ? 6 : 10, m.pad, m.compact ? 8 : m.pad - 4}};
}

// Called once from the constructor. The order of the addWidget() calls is the order on screen,
// from top to bottom.
void CheckoutDialog::buildUi(const Metrics& m)
{
    setMaximumWidth(520);
    // Keeps 10 pixels free on each side of a small window: 400 wide gives a minimum of 380, and
    // from 480 on it stays at 460.
    setMinimumWidth(qMin(460, m.area.width() - 20));
    setMaximumHeight(int(m.area.height() * 0.9));
    // The same limit as the maximum height, kept for fitToContent(), which takes header and footer
    // off it to find the room for the body. A 720 high window gives 648.
    m_maxHeight = int(m.area.height() * 0.9);

    // The body scrolls only on windows too short for everything.
    QWidget* body = bodyArea()->widget();
    // The qualified name is needed because the local variable body hides the inherited function.
    QVBoxLayout* col = KervoDialog::body();
    col->addWidget(buildCustomerBox(m, body));
    col->addWidget(buildBillBox(m, body));
    col->addWidget(DialogParts::label(kPaymentMethod, QStringLiteral("section"), body));
    col->addLayout(buildMethodButtons(body));

    // Created before its pages, which use it as their parent.
    m_methodPages = new QStackedWidget(body);
    // The order matters: refresh() selects page 0 for cash and page 1 for e-wallets.
    m_methodPages->addWidget(buildCashPage(m));
    m_methodPages->addWidget(buildWalletPage(m));
    // The stack starts on the cash page, and refresh() adjusts the size policies only when the
    // page changes. Without this line the hidden wallet page would add its height to the dialog
    // until the first switch.
    m_methodPages->widget(1)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    col->addWidget(m_methodPages);
    col->addStretch(1);

    buildFooter(m);

    // Connected last, when every widget refresh() touches exists. An earlier connection could call
    // it with null pointers.
    connect(m_discountInput, &QLineEdit::textChanged, this, &CheckoutDialog::refresh);
    connect(m_tenderedInput, &QLineEdit::textChanged, this, &CheckoutDialog::refresh);
}

// Holds the two optional choices, the customer's name and the priority number. Neither affects the
// amounts, so their changes are not connected to refresh(); confirm() reads both when the payment
// is made.
QWidget* CheckoutDialog::buildCustomerBox(const Metrics& m, QWidget* parent)
{
    auto* customer = DialogParts::box(parent);
    auto* cl = new QVBoxLayout(customer);
    cl->setContentsMargins(14, m.boxMargin, 14, m.boxMargin);
    cl->setSpacing(m.compact ? 3 : 6);
    cl->addWidget(DialogParts::label(kCustomerLabel, QStringLiteral("section"), customer));
    m_customerInput = new QLineEdit(customer);
    m_customerInput->setObjectName(QStringLiteral("customerInput"));
    m_customerInput->setPlaceholderText(kCustomerHint);
    m_customerInput->addAction(kervoIcon(KervoIcon::Person, kervoColor(KervoColors::secondaryText), 18, true),
                               QLineEdit::LeadingPosition);
    cl->addWidget(m_customerInput);
    auto* priorityRow = new QHBoxLayout();
    priorityRow->setSpacing(10);
    auto* priorityText = new QVBoxLayout();
    priorityText->setSpacing(1);
    auto* priorityTitle = DialogParts::label(kPrioritySwitch, QString(), customer);
    KervoTheme::setRole(priorityTitle, QStringLiteral("value14"));
    auto* priorityNote = DialogParts::label(kPriorityExplanation, QStringLiteral("caption"), customer);
    priorityNote->setObjectName(QStringLiteral("priorityExplanation"));
    priorityNote->setWordWrap(true);
    priorityText->addWidget(priorityTitle);
    priorityText->addWidget(priorityNote);
    // The text takes all spare width, which pushes the switch to the right edge and gives the
    // wrapped note room.
    priorityRow->addLayout(priorityText, 1);
    auto* toggle = new ToggleSwitch(customer);
    toggle->setObjectName(QStringLiteral("prioritySwitch"));
    // The title is a separate label, so the switch needs its own name for screen readers.
    toggle->setAccessibleName(kPrioritySwitch);
    // Kept as a QAbstractButton, which is enough for isChecked() and setEnabled().
    m_prioritySwitch = toggle;
    priorityRow->addWidget(toggle, 0, Qt::AlignVCenter);
    cl->addLayout(priorityRow);
    return customer;
}

// A grid of two columns: captions on the left, amounts on the right. Rows 0 to 3 are subtotal,
// discount, divider and total.
QWidget* CheckoutDialog::buildBillBox(const Metrics& m, QWidget* parent)
{
    auto* bill = DialogParts::box(parent);
    auto* bl = new QGridLayout(bill);
    bl->setContentsMargins(14, m.boxMargin, 14, m.boxMargin);
    bl->setHorizontalSpacing(10);
    bl->setVerticalSpacing(m.compact ? 2 : 6);
    m_subtotalLabel = DialogParts::label(QString(), QString(), bill);
    m_subtotalLabel->setObjectName(QStringLiteral("subtotalLabel"));
    m_subtotalValue = DialogParts::label(QString(), QString(), bill);
    m_subtotalValue->setObjectName(QStringLiteral("subtotalValue"));
    KervoTheme::setRole(m_subtotalValue, QStringLiteral("value14"));
    KervoTheme::setRole(m_subtotalLabel, QStringLiteral("mutedText14"));
    bl->addWidget(m_subtotalLabel, 0, 0);
    bl->addWidget(m_subtotalValue, 0, 1, Qt::AlignRight);
    auto* discountLabel = DialogParts::label(kDiscountLabel, QString(), bill);
    KervoTheme::setRole(discountLabel, QStringLiteral("mutedText14"));
    // Starts at zero, so the first total equals the subtotal.
    m_discountInput = new QLineEdit(QStringLiteral("0.00"), bill);
    m_discountInput->setObjectName(QStringLiteral("discountInput"));
    m_discountInput->setAlignment(Qt::AlignRight);
    m_discountInput->setFixedWidth(120);
    m_discountInput->setValidator(decimalValidator(m_discountInput));
    bl->addWidget(discountLabel, 1, 0);
    bl->addWidget(m_discountInput, 1, 1, Qt::AlignRight);
    // Row 2, spanning one row and both columns.
    bl->addWidget(DialogParts::divider(bill), 2, 0, 1, 2);
    auto* totalLabel = DialogParts::label(kTotalPayable, QString(), bill);
    KervoTheme::setRole(totalLabel, QStringLiteral("totalCaption"));
    m_totalValue = DialogParts::label(QString(), QString(), bill);
    m_totalValue->setObjectName(QStringLiteral("totalValue"));
    KervoTheme::setRole(m_totalValue, QStringLiteral("totalValue"));
    bl->addWidget(totalLabel, 3, 0, Qt::AlignVCenter);
    bl->addWidget(m_totalValue, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    // The caption column takes the spare width, so the amounts line up at the right edge.
    bl->setColumnStretch(0, 1);
    return bill;
}

// Creates one button per payment method and collects them in m_methodButtons, through which
// refresh() checks them and setProcessing() locks them.
QLayout* CheckoutDialog::buildMethodButtons(QWidget* parent)
{
    auto* methods = new QHBoxLayout();
    methods->setSpacing(8);
    const std::pair<QString, KervoIcon> methodList[] = {
        {PaymentMethod::kCash, KervoIcon::Banknotes}, {PaymentMethod::kGcash, KervoIcon::Wallet}, {PaymentMethod::kMaya, KervoIcon::Card}};
    for (const auto& [method, icon] : methodList) {
        // The method value is also the caption. refresh() compares the two to find the checked
        // button, so a different caption would break the selection mark.
        auto* b = new QPushButton(method, parent);
        b->setObjectName(QStringLiteral("method") + method);
        KervoTheme::setRole(b, QStringLiteral("dialogMethodButton"));
        b->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise, which would let Enter
        // press one of them.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        QIcon i = kervoIcon(icon, kervoColor(KervoColors::primaryText), 20, true);
        // The On state belongs to a checked button, so the selected method's icon turns blue
        // without further code.
        i.addPixmap(kervoIconPixmap(icon, kervoColor(KervoColors::brandBlue), 20), QIcon::Normal, QIcon::On);
        b->setIcon(i);
        b->setIconSize(QSize(20, 20));
        methods->addWidget(b, 1);
        m_methodButtons.append(b);
        // The init capture gives each lambda its own copy of the method; a plain capture of a
        // structured binding is not allowed before C++20.
        connect(b, &QPushButton::clicked, this, [this, method = method] { selectPaymentMethod(method); });
    }
    return methods;
}

// Page 0: the tendered amount and, below it, the box for change or shortfall. refresh() sets the
// caption, the amount and the role that styles the box.
QWidget* CheckoutDialog::buildCashPage(const Metrics& m)
{
    auto* cashPage = new QWidget(m_methodPages);
    auto* cashCol = new QVBoxLayout(cashPage);
    cashCol->setContentsMargins(0, 0, 0, 0);
    cashCol->setSpacing(m.compact ? 6 : 8);
    cashCol->addWidget(DialogParts::label(kCashTendered, QStringLiteral("section"), cashPage));
    m_tenderedInput = new QLineEdit(cashPage);
    m_tenderedInput->setObjectName(QStringLiteral("tenderedInput"));
    m_tenderedInput->setAlignment(Qt::AlignRight);
    m_tenderedInput->setValidator(decimalValidator(m_tenderedInput));
    KervoTheme::setRole(m_tenderedInput, QStringLiteral("tenderedInput"));
    // The sign is a child of the input and in no layout, so it floats over the left end while the
    // amount is right-aligned. It is not part of the text, so the parsed value never contains it.
    auto* peso = new QLabel(kPeso, m_tenderedInput);
    peso->setObjectName(QStringLiteral("pesoSign"));
    KervoTheme::setRole(peso, QStringLiteral("pesoSign"));
    peso->move(12, 9);
    // Lets a click on the sign reach the input below and put the cursor there.
    peso->setAttribute(Qt::WA_TransparentForMouseEvents);
    cashCol->addWidget(m_tenderedInput);
    m_changeBox = new QFrame(cashPage);
    m_changeBox->setObjectName(QStringLiteral("changeBox"));
    auto* changeRow = new QHBoxLayout(m_changeBox);
    changeRow->setContentsMargins(14, m.boxMargin, 14, m.boxMargin);
    m_changeCaption = new QLabel(m_changeBox);
    m_changeCaption->setObjectName(QStringLiteral("changeCaption"));
    m_changeValue = new QLabel(m_changeBox);
    m_changeValue->setObjectName(QStringLiteral("changeValue"));
    changeRow->addWidget(m_changeCaption, 1);
    changeRow->addWidget(m_changeValue);
    cashCol->addWidget(m_changeBox);
    return cashPage;
}

// Page 1: the QR code on the left, the merchant and the payment note on the right. One page serves
// both e-wallets; refresh() swaps the texts and the code.
QWidget* CheckoutDialog::buildWalletPage(const Metrics& m)
{
    auto* walletPage = new QFrame(m_methodPages);
    KervoTheme::setRole(walletPage, QStringLiteral("dialogBox"));
    auto* walletRow = new QHBoxLayout(walletPage);
    walletRow->setContentsMargins(12, m.compact ? 4 : 10, 12, m.compact ? 4 : 10);
    walletRow->setSpacing(16);
    auto* qrFrame = new QFrame(walletPage);
    KervoTheme::setRole(qrFrame, QStringLiteral("checkoutQrFrame"));
    auto* qrLayout = new QVBoxLayout(qrFrame);
    qrLayout->setContentsMargins(3, 3, 3, 3);
    // Kept in a member because walletPayable() asks it whether a code is shown, which decides if
    // the confirm button is enabled.
    m_qrView = new PaymentQrView(qrFrame);
    qrLayout->addWidget(m_qrView);
    walletRow->addWidget(qrFrame, 0, Qt::AlignVCenter);
    auto* walletText = new QVBoxLayout();
    walletText->setSpacing(4);
    // Names and numbers are the merchant's own text: shown as typed, never read as markup.
    m_merchantName = DialogParts::label(QString(), QString(), walletPage);
    m_merchantName->setObjectName(QStringLiteral("merchantName"));
    m_merchantName->setTextFormat(Qt::PlainText);
    // Wrapping makes the page's height depend on its width, which is why fitToContent() also asks
    // the layout for its height at the current width.
    m_merchantName->setWordWrap(true);
    KervoTheme::setRole(m_merchantName, QStringLiteral("value16"));
    m_merchantNumber = DialogParts::label(QString(), QString(), walletPage);
    m_merchantNumber->setObjectName(QStringLiteral("merchantNumber"));
    m_merchantNumber->setTextFormat(Qt::PlainText);
    KervoTheme::setRole(m_merchantNumber, QStringLiteral("mutedText13"));
    m_scanNote = DialogParts::label(QString(), QString(), walletPage);
    m_scanNote->setObjectName(QStringLiteral("scanNote"));
    m_scanNote->setTextFormat(Qt::PlainText);
    m_scanNote->setWordWrap(true);
    KervoTheme::setRole(m_scanNote, QStringLiteral("scanNote"));
    // Together with the stretch at the end, this centres the texts vertically beside the code.
    walletText->addStretch(1);
    walletText->addWidget(m_merchantName);
    walletText->addWidget(m_merchantNumber);
    walletText->addSpacing(6);
    walletText->addWidget(m_scanNote);
    walletText->addStretch(1);
    walletRow->addLayout(walletText, 1);
    return walletPage;
}

// The button lives in the footer, outside the scrolling body, so it stays visible when the body
// has to scroll. Its caption, which includes the total, comes from refresh().
void CheckoutDialog::buildFooter(const Metrics& m)
{
    m_confirmButton = new QPushButton(this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setAutoDefault(false);
    m_confirmButton->setCursor(Qt::PointingHandCursor);
    // setProcessing() removes this icon while a payment is recorded and sets the same one again
    // afterwards, so change both places together.
    m_confirmButton->setIcon(kervoIcon(KervoIcon::Tick, kervoColor(KervoColors::onAccent), 20, true));
    m_confirmButton->setIconSize(QSize(20, 20));
    m_confirmButton->setMinimumHeight(m.compact ? 44 : 50);
    KervoTheme::setRole(m_confirmButton, QStringLiteral("confirmButton"));
    // A child of the button and in no layout: setProcessing() works out its position each time it
    // is shown, since the caption's width varies with the total.
    m_confirmSpinner = new BusySpinner(18, kervoColor(KervoColors::onAccent), m_confirmButton);
    m_confirmSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_confirmSpinner->hide();
    footer()->addWidget(m_confirmButton);
    // The one way to start a payment: the button is not auto-default, and keyPressEvent() swallows
    // Enter.
    connect(m_confirmButton, &QPushButton::clicked, this, &CheckoutDialog::confirm);
}

} // namespace tavrin
