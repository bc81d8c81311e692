/*
 * Runs the payment step: it derives the amounts from the cart and the two amount inputs, shows
 * them, and records the sale. The inputs are the only store for discount and tendered cash, so the
 * getters parse them again on each call, and refresh() redraws everything from those getters.
 * confirm() checks the payment, locks the dialog through setProcessing() and records the sale on
 * the database lane; success leads to openCompletion(), failure unlocks the dialog and shows the
 * error. m_processing ties this together: while it is set, a second payment, a change of method
 * and closing are all refused.
 */
#include "checkout_dialog.h"

#include "checkout_complete_dialog.h"
#include "core/format.h"
#include "core/platform/async.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/sales/services/payment_qr_payload.h"
#include "features/sales/widgets/payment_qr_view.h"

#include <QScrollArea>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace tavrin {

namespace {
const QString kCustomerChange = QStringLiteral("Customer Change:");
const QString kAmountShort = QStringLiteral("Amount Short:");
const QString kGcashMerchant = QStringLiteral("GCash Merchant");
const QString kMayaMerchant = QStringLiteral("Maya Merchant");
const QString kAccountPrefix = QStringLiteral("Acc: ");
const QString kAmountTooLow = QStringLiteral("Amount tendered is less than total amount!");
const QString kCheckoutFailed = QStringLiteral("Checkout failed: ");

// Counts cart lines, not quantities: one line gives "Subtotal (1 item)", three give "Subtotal (3
// items)".
QString subtotalCaption(qsizetype lines)
{
    return QStringLiteral("Subtotal (%1%2)")
        .arg(lines)
        .arg(lines == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString confirmCaption(double total)
{
    return QStringLiteral("CONFIRM PAYMENT (%1)").arg(formatMoney(total));
}

// Anything that is not GCash reads as Maya here, so call it for e-wallets only, as refresh() does
// in its non-cash branch.
QString walletSetupText(const QString& method)
{
    return QStringLiteral("Set up %1 in Store & QR Settings")
        .arg(method == PaymentMethod::kGcash ? QStringLiteral("GCash") : QStringLiteral("Maya"));
}

// Text that parseDecimal() cannot read counts as 0, so a half-typed amount never blocks the
// redraw.
double numberOrZero(const QString& text)
{
    return parseDecimal(text).value_or(0.0);
}

} // namespace

// The base class needs its header and spacing before any member exists, so the metrics are worked
// out first by a static function and passed on to the private constructor.
CheckoutDialog::CheckoutDialog(const QList<SaleItem>& items, qint64 shiftId,
                               const QString& cashierName, std::function<void()> onCompleted,
                               QWidget* parent)
    : CheckoutDialog(items, shiftId, cashierName, std::move(onCompleted), metricsFor(parent), parent)
{
}

CheckoutDialog::CheckoutDialog(const QList<SaleItem>& items, qint64 shiftId, const QString& cashierName,
                               std::function<void()> onCompleted, const Metrics& m, QWidget* parent)
    : KervoDialog(header(m), spacing(m), parent), m_items(items), m_shiftId(shiftId), m_cashierName(cashierName),
      m_onCompleted(std::move(onCompleted)), m_paymentMethod(PaymentMethod::kCash)
{
    setObjectName(QStringLiteral("checkoutDialog"));
    setModal(true);
    buildUi(m);
    // buildUi() has already connected this input, so setting its text runs refresh(), which
    // touches widgets of both pages. Keep it after buildUi().
    m_tenderedInput->setText(formatAmount(totalPayable()));
    refresh();

    // The dialog is usable for cash at once. Until the settings arrive m_merchant is empty and
    // walletPayable() refuses e-wallets; the second refresh() then fills in the real account and
    // may enable the button.
    async::run(Lane::Database, this, [] { return PaymentSettingsService::load(); },
             [this](PaymentSettings settings) {
                 m_merchant = std::move(settings);
                 refresh();
             },
             // The built-in merchant details stay shown.
             async::ignoreErrors(QStringLiteral("Loading the merchant settings")));
}

CheckoutDialog::~CheckoutDialog() = default;

double CheckoutDialog::subtotal() const
{
    double sum = 0.0;
    for (const SaleItem& item : m_items)
        sum += item.lineSubtotal;
    return sum;
}

double CheckoutDialog::discount() const { return numberOrZero(m_discountInput->text()); }

// A discount above the subtotal gives 0, not a negative total: 250 less 300 is 0, while 250 less
// 50 is 200.
double CheckoutDialog::totalPayable() const
{
    const double total = subtotal() - discount();
    return total < 0.0 ? 0.0 : total;
}

double CheckoutDialog::tendered() const { return numberOrZero(m_tenderedInput->text()); }

// Never negative. With 180 to pay, 200 tendered gives 20 and 150 gives 0; the missing 30 is worked
// out by refresh() for its "Amount Short" text.
double CheckoutDialog::change() const
{
    const double total = totalPayable();
    const double given = tendered();
    return given >= total ? given - total : 0.0;
}

// The answer depends on what the QR view holds right now, so for an e-wallet it is current only
// after refresh() has set the payload and notice. With no merchant settings read yet it is false.
bool CheckoutDialog::walletPayable() const
{
    // An e-wallet is paid by scanning: only with a real code on screen.
    return m_paymentMethod == PaymentMethod::kCash
        || (m_merchant && !paymentUsesPlaceholders(m_paymentMethod, m_merchant) && m_qrView->hasCode());
}

QString CheckoutDialog::qrNotice() const
{
    return m_qrView->reason();
}

// Takes the current total, so the view must be given a new payload whenever the discount changes;
// refresh() does that while an e-wallet is selected.
QString CheckoutDialog::paymentPayload() const
{
    return paymentQrPayload(m_paymentMethod, totalPayable(), m_merchant);
}

void CheckoutDialog::selectPaymentMethod(const QString& method)
{
    if (m_processing)
        return;
    m_paymentMethod = method;
    // E-wallets are paid exactly; the amount stays in the input if the cashier goes back to cash.
    if (method != PaymentMethod::kCash)
        m_tenderedInput->setText(formatAmount(totalPayable()));
    // Needed even after setText() above: an unchanged text emits no textChanged, and choosing cash
    // sets no text at all.
    refresh();
}

// Runs after each edit of the discount or tendered input, after a change of method and once the
// merchant settings arrive. It must not write to those two inputs, as their textChanged signal
// leads back here.
void CheckoutDialog::refresh()
{
    const double total = totalPayable();
    m_subtotalLabel->setText(subtotalCaption(m_items.size()));
    m_subtotalValue->setText(formatMoney(subtotal()));
    m_totalValue->setText(formatMoney(total));
    m_confirmButton->setText(confirmCaption(total));

    // Clicking a checkable button toggles it, even the selected one. Setting each state from
    // m_paymentMethod keeps exactly the chosen method checked, and relies on the button text being
    // the method value itself.
    for (QPushButton* b : std::as_const(m_methodButtons))
        b->setChecked(b->text() == m_paymentMethod);

    const bool cash = m_paymentMethod == PaymentMethod::kCash;
    // Page 0 is cash and page 1 the e-wallet, in the order buildUi() adds them. The index is
    // changed first because the loop reads it to decide which page keeps its height.
    if (m_methodPages->currentIndex() != (cash ? 0 : 1)) {
        // Only the shown page takes room, so the dialog does not keep the taller one's height.
        m_methodPages->setCurrentIndex(cash ? 0 : 1);
        for (int i = 0; i < m_methodPages->count(); ++i)
            m_methodPages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                                    i == m_methodPages->currentIndex() ? QSizePolicy::Preferred
                                                                                       : QSizePolicy::Ignored);
        m_methodPages->updateGeometry();
    }
    if (cash) {
        const double given = tendered();
        const bool enough = given >= total;
        m_changeCaption->setText(enough ? kCustomerChange : kAmountShort);
        // The difference is shown as a positive amount either way: for a total of 380, 500
        // tendered shows 120 as change and 300 shows 80 as short.
        m_changeValue->setText(formatMoney(enough ? given - total : total - given));
        KervoTheme::setRole(m_changeBox, enough ? QStringLiteral("changeBoxEnough") : QStringLiteral("changeBoxShort"));
    } else {
        const bool gcash = m_paymentMethod == PaymentMethod::kGcash;
        // Until the settings are read, generic names and the default numbers fill the panel, but
        // the confirm button stays disabled.
        m_merchantName->setText(m_merchant ? (gcash ? m_merchant->gcashName : m_merchant->mayaName)
                                           : (gcash ? kGcashMerchant : kMayaMerchant));
        const QString number = m_merchant
            ? (gcash ? m_merchant->gcashNumber : m_merchant->mayaNumber)
            : (gcash ? PaymentSettingsService::kDefaultGcashNumber : PaymentSettingsService::kDefaultMayaNumber);
        m_merchantNumber->setText(kAccountPrefix + number);
        m_scanNote->setText(QStringLiteral("Scan with %1 app to pay %2").arg(m_paymentMethod, formatMoney(total)));
        m_qrView->setPayload(paymentPayload());
        // Never a scannable code for the placeholder account: a customer would pay a stranger.
        m_qrView->setNotice(m_merchant && paymentUsesPlaceholders(m_paymentMethod, m_merchant)
                                ? walletSetupText(m_paymentMethod)
                                : QString());
    }
    // Must follow the QR update above, since walletPayable() asks the view whether it has a code.
    // Short cash does not disable the button; confirm() answers it with an error message.
    m_confirmButton->setEnabled(!m_processing && walletPayable());
    fitToContent();
}

// Sets the body's minimum height to what its content wants, within limits. With a maximum height
// of 648 and 130 taken by header and footer, content wanting 400 gets 402, content wanting 600
// gets 518 and scrolls, and the floor is 120.
void CheckoutDialog::fitToContent()
{
    // The body scrolls only when the window is too short for it.
    QWidget* content = bodyArea()->widget();
    // Label texts may just have changed; activating the layout brings its size hints up to date
    // before they are read.
    content->layout()->activate();
    const int chrome = headerWidget()->sizeHint().height() + footer()->sizeHint().height();
    // Wrapped texts (merchant name, scan note) make the body's height depend on its width.
    int wanted = qMax(content->sizeHint().height(), content->minimumSizeHint().height());
    if (content->layout()->hasHeightForWidth() && content->width() > 0)
        wanted = qMax(wanted, content->layout()->totalHeightForWidth(content->width()));
    wanted += 2;
    bodyArea()->setMinimumHeight(qMax(120, qMin(wanted, m_maxHeight - chrome)));
    if (isVisible())
        adjustSize();
}

void CheckoutDialog::setError(const QString& message)
{
    m_error = message;
    showError(message);
    fitToContent();
}

// Locks or unlocks every control that could change or dismiss the payment. The flag is set first
// so that a refresh() arriving meanwhile, such as from the merchant settings, cannot enable the
// button again.
void CheckoutDialog::setProcessing(bool on)
{
    m_processing = on;
    m_confirmButton->setEnabled(!on && walletPayable());
    if (on) {
        m_confirmButton->setIcon(QIcon());
        // The spinner takes the icon's place, left of the centred caption.
        const int textWidth = m_confirmButton->fontMetrics().horizontalAdvance(m_confirmButton->text());
        // A 400 wide button with a 220 wide caption puts the spinner at (400 - 220) / 2 - 30 = 60.
        // At 250 wide the sum would be -15, so the lower limit of 8 applies.
        const int x = qMax(8, (m_confirmButton->width() - textWidth) / 2 - 30);
        m_confirmSpinner->move(x, (m_confirmButton->height() - m_confirmSpinner->height()) / 2);
        m_confirmSpinner->show();
    } else {
        m_confirmSpinner->hide();
        m_confirmButton->setIcon(kervoIcon(KervoIcon::Tick, kervoColor(KervoColors::onAccent), 20, true));
    }
    for (QPushButton* b : std::as_const(m_methodButtons))
        b->setEnabled(!on);
    m_discountInput->setReadOnly(on);
    m_tenderedInput->setReadOnly(on);
    m_customerInput->setReadOnly(on);
    m_prioritySwitch->setEnabled(!on);
    closeButton()->setEnabled(!on);
}

// Checks the payment, takes a snapshot of the inputs and records the sale in the background. The
// button is locked before the work is queued, so a second click cannot record the cart twice.
void CheckoutDialog::confirm()
{
    if (m_processing)
        return;
    const double total = totalPayable();
    const QString method = m_paymentMethod;
    if (method == PaymentMethod::kCash && tendered() < total) {
        setError(kAmountTooLow);
        return;
    }
    if (!walletPayable())
        return;
    setProcessing(true);
    setError(QString());

    const bool wantsPriority = m_prioritySwitch->isChecked();
    // E-wallets count as paid exactly. The hidden cash input is ignored, as it may hold an amount
    // from before the discount was last edited.
    const double amountTendered = method == PaymentMethod::kCash ? tendered() : total;
    const QString trimmed = m_customerInput->text().trimmed();
    // A blank name is stored as no customer: "  " gives nullopt, " Ana " gives "Ana".
    const std::optional<QString> customer = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const double discountAmount = discount();
    const QList<SaleItem> items = m_items;
    const qint64 shiftId = m_shiftId;

    // The work runs off the dialog's thread, so it captures plain copies and no widget or member.
    // Only the two callbacks touch the dialog.
    async::run(Lane::Database, this,
        [wantsPriority, customer, items, method, shiftId, amountTendered,
         discountAmount]() -> std::optional<Sale> {
            // Drawn before the sale is written: a failed recording still uses the number up.
            std::optional<qint64> priority;
            if (wantsPriority)
                priority = StoreSettingsService::getNextPriorityNumber();
            SaleRepository sales;
            const qint64 id = sales.processSale(customer, items, method, priority, shiftId,
                                                amountTendered, discountAmount);
            // Read back so that the completion dialog shows what was stored, not what was typed.
            // An empty result takes the "not readable" path below, not the error path.
            return sales.getSaleById(id);
        },
        [this](std::optional<Sale> sale) {
            // Cleared directly, not through setProcessing(false): the controls stay locked while
            // the dialog closes, but reject() and closeEvent() no longer hold it open.
            m_processing = false;
            if (!sale) {
                // Recorded but not readable back: nothing to show, but the cart must not be
                // paid twice, so finish as after "Skip".
                auto action = m_onCompleted;
                QDialog::done(QDialog::Accepted);
                if (action)
                    action();
                return;
            }
            openCompletion(*sale);
        },
        [this](const QString& error) {
            setProcessing(false);
            setError(kCheckoutFailed + error);
        });
}

// Listeners hear of the sale first, then this dialog closes, and only then does the next one open,
// so the two modal dialogs are not shown on top of each other.
void CheckoutDialog::openCompletion(const Sale& sale)
{
    Q_EMIT saleRecorded(sale);
    // The completion dialog outlives this one: it belongs to the checkout's own parent.
    auto* done = new CheckoutCompleteDialog(sale, m_cashierName, m_onCompleted, parentWidget());
    // No pointer to it is kept, so it deletes itself when closed. open() returns at once instead
    // of waiting for the cashier.
    done->setAttribute(Qt::WA_DeleteOnClose);
    QDialog::done(QDialog::Accepted);
    done->open();
}

void CheckoutDialog::reject()
{
    // A payment being recorded keeps the dialog: the sale is never written behind a closed one.
    if (m_processing)
        return;
    QDialog::reject();
}

// Covers the window's own close request. The success path closes through QDialog::done() after the
// flag is cleared, so it is not stopped here.
void CheckoutDialog::closeEvent(QCloseEvent* event)
{
    if (m_processing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CheckoutDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter in an input must not pay; Escape goes through reject(), which knows about processing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog would otherwise use Enter to press its default button. Accepting the event also
        // keeps it from reaching the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavrin
