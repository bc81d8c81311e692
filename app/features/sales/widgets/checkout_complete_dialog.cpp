/*
 * Shows the outcome of a finished sale, offers to print its receipt and then runs the caller's
 * completion action. Each way out ends in skip() or print(), and m_finished lets only the first of
 * them through. Both close the dialog before going on and use local copies from then on. skip()
 * runs the action right away, while print() wraps it in a callback for the printer service, so the
 * caller goes on only when that reports back or throws.
 */
#include "checkout_complete_dialog.h"

#include "core/format.h"
#include "core/services/thermal_printer_service.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace tavrin {

namespace {
const QString kTitle = QStringLiteral("Sale Completed!");
const QString kInvoicePrefix = QStringLiteral("Invoice: ");
const QString kPriorityPrefix = QStringLiteral("Priority / Order #: ");
const QString kCustomerPrefix = QStringLiteral("Customer: ");
const QString kTotalPrefix = QStringLiteral("Total: ");
const QString kChangePrefix = QStringLiteral("Change: ");
const QString kPrintQuestion = QStringLiteral("Print customer 58mm thermal receipt?");
const QString kSkip = QStringLiteral("Skip");
const QString kPrintReceipt = QStringLiteral("Print 58mm Receipt");

QLabel* line(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Customer names and invoice numbers are shown as typed, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

// Keeps its own copies of the sale and the cashier's name, because print() needs them long after
// the constructor's arguments may be gone. The labels are built once from top to bottom, and parts
// that do not apply to this sale are left out.
CheckoutCompleteDialog::CheckoutCompleteDialog(const Sale& sale, const QString& cashierName,
                                               std::function<void()> onCompleted, QWidget* parent)
    // No header: the tick and the title lead, centred, and the way out is Skip or Print.
    : KervoDialog({.closable = false}, {.body = {28, 26, 28, 0}, .bodySpacing = 8, .footer = {28, 18, 28, 22}},
                  parent),
      m_sale(sale), m_cashierName(cashierName),
      m_onCompleted(std::move(onCompleted))
{
    setObjectName(QStringLiteral("checkoutCompleteDialog"));
    setWindowTitle(kTitle);
    setModal(true);
    setMinimumWidth(360);
    setMaximumWidth(420);

    QVBoxLayout* root = body();

    auto* badge = DialogParts::iconTile(KervoIcon::Tick, kervoColor(KervoColors::successText),
                                      kervoColor(KervoColors::successBackground), 60, this, 30);
    root->addWidget(badge, 0, Qt::AlignHCenter);
    root->addSpacing(6);

    auto* title = line(kTitle, QStringLiteral("titleLabel"), this);
    KervoTheme::setRole(title, QStringLiteral("dialogTitle"));
    root->addWidget(title);

    auto* invoice = line(kInvoicePrefix + sale.invoiceNumber, QStringLiteral("invoiceLabel"), this);
    KervoTheme::setRole(invoice, QStringLiteral("mutedText14"));
    invoice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(invoice);

    // Tests that a number is present, not its value, so a priority number of 0 is still shown.
    if (sale.priorityNumber) {
        auto* priority = line(kPriorityPrefix + QString::number(*sale.priorityNumber),
                              QStringLiteral("priorityLabel"), this);
        KervoTheme::setRole(priority, QStringLiteral("priorityBadge"));
        root->addSpacing(4);
        root->addWidget(priority, 0, Qt::AlignHCenter);
        root->addSpacing(4);
    }
    // A missing name and an empty one are treated alike: no customer line.
    if (sale.customerName && !sale.customerName->isEmpty())
        root->addWidget(line(kCustomerPrefix + *sale.customerName, QStringLiteral("customerLabel"), this));

    auto* total = line(kTotalPrefix + formatMoney(sale.totalAmount), QStringLiteral("totalLabel"), this);
    KervoTheme::setRole(total, QStringLiteral("amountLarge"));
    root->addSpacing(4);
    root->addWidget(total);

    // Change is shown for cash sales only, even when it is zero.
    if (sale.paymentMethod == PaymentMethod::kCash) {
        auto* change = line(kChangePrefix + formatMoney(sale.changeAmount), QStringLiteral("changeLabel"), this);
        KervoTheme::setRole(change, QStringLiteral("changeText"));
        root->addWidget(change);
    }

    root->addSpacing(10);
    auto* question = line(kPrintQuestion, QStringLiteral("printQuestion"), this);
    KervoTheme::setRole(question, QStringLiteral("mutedText13"));
    root->addWidget(question);

    QHBoxLayout* buttons = footer();
    auto* skipButton = new QPushButton(kSkip, this);
    skipButton->setObjectName(QStringLiteral("skipButton"));
    KervoTheme::setRole(skipButton, QStringLiteral("dialogOutlinedButton"));
    skipButton->setAutoDefault(false);
    skipButton->setCursor(Qt::PointingHandCursor);
    auto* printButton = new QPushButton(kervoIcon(KervoIcon::Print, kervoColor(KervoColors::onAccent), 18, true), kPrintReceipt, this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setAutoDefault(false);
    // Print is the default button, so Enter chooses it; Skip has auto-default off and does not
    // take that role when focused.
    printButton->setDefault(true);
    printButton->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(skipButton, 2);
    buttons->addWidget(printButton, 3);

    connect(skipButton, &QPushButton::clicked, this, &CheckoutCompleteDialog::skip);
    connect(printButton, &QPushButton::clicked, this, &CheckoutCompleteDialog::print);
}

// QDialog calls this for Escape. Sending it to skip() makes sure the completion action still runs
// instead of the dialog just closing.
void CheckoutCompleteDialog::reject()
{
    skip();
}

void CheckoutCompleteDialog::skip()
{
    if (m_finished)
        return;
    m_finished = true;
    // The action is copied before done(), so running it does not depend on the dialog still
    // existing.
    auto action = m_onCompleted;
    // The base version is called by name, which closes the dialog without passing through reject()
    // and skip() again.
    QDialog::done(QDialog::Rejected);
    if (action)
        action();
}

// Closes the dialog, then starts the print with the completion action as its callback.
void CheckoutCompleteDialog::print()
{
    if (m_finished)
        return;
    m_finished = true;
    // The dialog goes away before the print dialog opens; everything the print needs is copied.
    auto action = m_onCompleted;
    const Sale sale = m_sale;
    const QString cashier = m_cashierName;
    // The parent could be destroyed while this runs; the QPointer then gives null instead of a
    // dangling pointer.
    QPointer<QWidget> owner = parentWidget();
    QDialog::done(QDialog::Accepted);

    // The completion action runs once, whatever the print outcome (printed, cancelled, failed).
    auto ran = std::make_shared<bool>(false);
    // The flag is shared because copies of this lambda must agree on it. If the service calls
    // finish and then throws, the catch below calls it again and that second call returns early.
    auto finish = [action, ran](bool, const QString&) {
        if (*ran)
            return;
        *ran = true;
        if (action)
            action();
    };
    // A failure thrown as a std::exception counts as a finished print, so the caller is not left
    // waiting for the completion action.
    try {
        ThermalPrinterService::printReceipt(cashier, sale, finish, owner.data(), owner.data());
    } catch (const std::exception&) {
        finish(false, QString());
    }
}

} // namespace tavrin
