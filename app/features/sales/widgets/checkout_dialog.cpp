#include "checkout_dialog.h"

#include "checkout_complete_dialog.h"
#include "core/format.h"
#include "core/platform/async.h"
#include "core/qr/qr_encoder.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"
#include "core/widgets/toggle_switch.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/sales/services/payment_qr_payload.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <optional>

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
const QString kCustomerChange = QStringLiteral("Customer Change:");
const QString kAmountShort = QStringLiteral("Amount Short:");
const QString kGcashMerchant = QStringLiteral("GCash Merchant");
const QString kMayaMerchant = QStringLiteral("Maya Merchant");
const QString kAccountPrefix = QStringLiteral("Acc: ");
const QString kAmountTooLow = QStringLiteral("Amount tendered is less than total amount!");
const QString kCheckoutFailed = QStringLiteral("Checkout failed: ");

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

double numberOrZero(const QString& text)
{
    return parseDecimal(text).value_or(0.0);
}

// Decimal inputs: digits, one point and a leading minus; anything else pasted counts as 0.
QValidator* decimalValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*\\.?\\d*")), parent);
}

} // namespace

// The e-wallet payment QR, painted from the payload text.
class PaymentQrView : public QWidget {
public:
    explicit PaymentQrView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("paymentQr"));
        setFixedSize(150, 150);
    }

    void setPayload(const QString& payload)
    {
        if (payload == m_payload)
            return;
        m_payload = payload;
        try {
            m_matrix = payload.isEmpty() ? QrMatrix() : QrEncoder::encode(payload, QrErrorCorrection::M);
        } catch (const std::exception&) {
            m_matrix = QrMatrix();
        }
        update();
    }
    QString payload() const { return m_payload; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kervoColor(KervoColors::surface));
        if (m_matrix.isNull())
            return;
        QrStyle style;
        style.quietZone = 6;
        QrEncoder::paint(p, QRectF(rect()), m_matrix, style);
    }

private:
    QString m_payload;
    QrMatrix m_matrix;
};

CheckoutDialog::CheckoutDialog(const QList<SaleItem>& items, qint64 shiftId,
                               const QString& cashierName, std::function<void()> onCompleted,
                               QWidget* parent)
    : KervoDialog(parent), m_items(items), m_shiftId(shiftId), m_cashierName(cashierName),
      m_onCompleted(std::move(onCompleted)), m_paymentMethod(PaymentMethod::kCash)
{
    setObjectName(QStringLiteral("checkoutDialog"));
    setWindowTitle(kTitle);
    setModal(true);
    buildUi();
    m_tenderedInput->setText(formatAmount(totalPayable()));
    refresh();

    runAsync(this, [] { return PaymentSettingsService::loadSettings(); },
             [this](OrderedMap settings) {
                 m_merchant = std::move(settings);
                 m_merchantLoaded = true;
                 refresh();
             });
}

CheckoutDialog::~CheckoutDialog() = default;

void CheckoutDialog::buildUi()
{
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = host ? host->geometry()
                            : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800));
    const bool narrow = area.width() < 600;
    const int gap = narrow ? 8 : 12;
    const int pad = narrow ? 14 : 22;

    setMaximumWidth(520);
    setMinimumWidth(qMin(460, area.width() - 20));
    setMaximumHeight(int(area.height() * 0.9));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(pad, pad - 6, pad - 8, 4);
    auto* title = DialogParts::label(kTitle, QStringLiteral("title"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    header->addWidget(DialogParts::iconTile(KervoIcon::Receipt, kervoColor(KervoColors::brandBlue),
                                          kervoColor(KervoColors::lightBlue), 36, this));
    header->addSpacing(8);
    header->addWidget(title, 1);
    auto* close = DialogParts::closeButton(this);
    header->addWidget(close);
    connect(close, &QPushButton::clicked, this, &CheckoutDialog::reject);
    root->addLayout(header);

    // Scrolling body.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KervoTheme::setRole(scroll, QStringLiteral("checkoutBody"));
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(pad, 4, pad, 6);
    col->setSpacing(gap);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    m_scroll = scroll;
    m_body = body;
    m_maxHeight = int(area.height() * 0.9);

    m_errorBox = new ErrorBox(body);
    col->addWidget(m_errorBox);

    // Customer box.
    auto* customer = DialogParts::box(body);
    auto* cl = new QVBoxLayout(customer);
    cl->setContentsMargins(14, 10, 14, 10);
    cl->setSpacing(6);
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
    priorityTitle->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    auto* priorityNote = DialogParts::label(kPriorityExplanation, QStringLiteral("caption"), customer);
    priorityNote->setWordWrap(true);
    priorityText->addWidget(priorityTitle);
    priorityText->addWidget(priorityNote);
    priorityRow->addLayout(priorityText, 1);
    auto* toggle = new ToggleSwitch(customer);
    toggle->setObjectName(QStringLiteral("prioritySwitch"));
    toggle->setAccessibleName(kPrioritySwitch);
    m_prioritySwitch = toggle;
    priorityRow->addWidget(toggle, 0, Qt::AlignVCenter);
    cl->addLayout(priorityRow);
    col->addWidget(customer);

    // Bill box.
    auto* bill = DialogParts::box(body);
    auto* bl = new QGridLayout(bill);
    bl->setContentsMargins(14, 10, 14, 10);
    bl->setHorizontalSpacing(10);
    bl->setVerticalSpacing(6);
    m_subtotalLabel = DialogParts::label(QString(), QString(), bill);
    m_subtotalLabel->setObjectName(QStringLiteral("subtotalLabel"));
    m_subtotalValue = DialogParts::label(QString(), QString(), bill);
    m_subtotalValue->setObjectName(QStringLiteral("subtotalValue"));
    m_subtotalValue->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    m_subtotalLabel->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(kervoColor(KervoColors::secondaryText).name()));
    bl->addWidget(m_subtotalLabel, 0, 0);
    bl->addWidget(m_subtotalValue, 0, 1, Qt::AlignRight);
    auto* discountLabel = DialogParts::label(kDiscountLabel, QString(), bill);
    discountLabel->setStyleSheet(m_subtotalLabel->styleSheet());
    m_discountInput = new QLineEdit(QStringLiteral("0.00"), bill);
    m_discountInput->setObjectName(QStringLiteral("discountInput"));
    m_discountInput->setAlignment(Qt::AlignRight);
    m_discountInput->setFixedWidth(120);
    m_discountInput->setValidator(decimalValidator(m_discountInput));
    bl->addWidget(discountLabel, 1, 0);
    bl->addWidget(m_discountInput, 1, 1, Qt::AlignRight);
    bl->addWidget(DialogParts::divider(bill), 2, 0, 1, 2);
    auto* totalLabel = DialogParts::label(kTotalPayable, QString(), bill);
    totalLabel->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 800; letter-spacing: 0.5px;"));
    m_totalValue = DialogParts::label(QString(), QString(), bill);
    m_totalValue->setObjectName(QStringLiteral("totalValue"));
    m_totalValue->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800; color: %1;")
                                    .arg(kervoColor(KervoColors::brandBlue).name()));
    bl->addWidget(totalLabel, 3, 0, Qt::AlignVCenter);
    bl->addWidget(m_totalValue, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    bl->setColumnStretch(0, 1);
    col->addWidget(bill);

    // Payment method.
    col->addWidget(DialogParts::label(kPaymentMethod, QStringLiteral("section"), body));
    auto* methods = new QHBoxLayout();
    methods->setSpacing(8);
    const std::pair<QString, KervoIcon> methodList[] = {
        {PaymentMethod::kCash, KervoIcon::Banknotes}, {PaymentMethod::kGcash, KervoIcon::Wallet}, {PaymentMethod::kMaya, KervoIcon::Card}};
    for (const auto& [method, icon] : methodList) {
        auto* b = new QPushButton(method, body);
        b->setObjectName(QStringLiteral("method") + method);
        b->setProperty("dialogRole", QStringLiteral("method"));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        QIcon i = kervoIcon(icon, kervoColor(KervoColors::primaryText), 20, true);
        i.addPixmap(kervoIconPixmap(icon, kervoColor(KervoColors::brandBlue), 20), QIcon::Normal, QIcon::On);
        b->setIcon(i);
        b->setIconSize(QSize(20, 20));
        methods->addWidget(b, 1);
        m_methodButtons.append(b);
        connect(b, &QPushButton::clicked, this, [this, method = method] { selectPaymentMethod(method); });
    }
    col->addLayout(methods);

    // Cash page and e-wallet page.
    m_methodPages = new QStackedWidget(body);
    auto* cashPage = new QWidget(m_methodPages);
    auto* cashCol = new QVBoxLayout(cashPage);
    cashCol->setContentsMargins(0, 0, 0, 0);
    cashCol->setSpacing(8);
    cashCol->addWidget(DialogParts::label(kCashTendered, QStringLiteral("section"), cashPage));
    m_tenderedInput = new QLineEdit(cashPage);
    m_tenderedInput->setObjectName(QStringLiteral("tenderedInput"));
    m_tenderedInput->setAlignment(Qt::AlignRight);
    m_tenderedInput->setValidator(decimalValidator(m_tenderedInput));
    m_tenderedInput->setStyleSheet(QStringLiteral("QLineEdit { font-size: 20px; font-weight: 700; padding-left: 30px; }"
                                                  "QLineEdit:focus { padding-left: 29px; }"));
    auto* peso = new QLabel(kPeso, m_tenderedInput);
    peso->setObjectName(QStringLiteral("pesoSign"));
    peso->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(kervoColor(KervoColors::secondaryText).name()));
    peso->move(12, 9);
    peso->setAttribute(Qt::WA_TransparentForMouseEvents);
    cashCol->addWidget(m_tenderedInput);
    m_changeBox = new QFrame(cashPage);
    m_changeBox->setObjectName(QStringLiteral("changeBox"));
    auto* changeRow = new QHBoxLayout(m_changeBox);
    changeRow->setContentsMargins(14, 10, 14, 10);
    m_changeCaption = new QLabel(m_changeBox);
    m_changeCaption->setObjectName(QStringLiteral("changeCaption"));
    m_changeValue = new QLabel(m_changeBox);
    m_changeValue->setObjectName(QStringLiteral("changeValue"));
    changeRow->addWidget(m_changeCaption, 1);
    changeRow->addWidget(m_changeValue);
    cashCol->addWidget(m_changeBox);
    m_methodPages->addWidget(cashPage);

    auto* walletPage = new QFrame(m_methodPages);
    walletPage->setProperty("dialogRole", QStringLiteral("box"));
    auto* walletRow = new QHBoxLayout(walletPage);
    walletRow->setContentsMargins(12, 10, 12, 10);
    walletRow->setSpacing(16);
    auto* qrFrame = new QFrame(walletPage);
    KervoTheme::setRole(qrFrame, QStringLiteral("checkoutQrFrame"));
    auto* qrLayout = new QVBoxLayout(qrFrame);
    qrLayout->setContentsMargins(3, 3, 3, 3);
    m_qrView = new PaymentQrView(qrFrame);
    qrLayout->addWidget(m_qrView);
    walletRow->addWidget(qrFrame, 0, Qt::AlignVCenter);
    auto* walletText = new QVBoxLayout();
    walletText->setSpacing(4);
    m_merchantName = DialogParts::label(QString(), QString(), walletPage);
    m_merchantName->setObjectName(QStringLiteral("merchantName"));
    m_merchantName->setWordWrap(true);
    m_merchantName->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    m_merchantNumber = DialogParts::label(QString(), QString(), walletPage);
    m_merchantNumber->setObjectName(QStringLiteral("merchantNumber"));
    m_merchantNumber->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(kervoColor(KervoColors::secondaryText).name()));
    m_scanNote = DialogParts::label(QString(), QString(), walletPage);
    m_scanNote->setObjectName(QStringLiteral("scanNote"));
    m_scanNote->setWordWrap(true);
    m_scanNote->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: %1; background: %2;"
                                             " border-radius: 8px; padding: 6px 8px;")
                                  .arg(kervoColor(KervoColors::brandBlue).name(), kervoColor(KervoColors::lightBlue).name()));
    walletText->addStretch(1);
    walletText->addWidget(m_merchantName);
    walletText->addWidget(m_merchantNumber);
    walletText->addSpacing(6);
    walletText->addWidget(m_scanNote);
    walletText->addStretch(1);
    walletRow->addLayout(walletText, 1);
    m_methodPages->addWidget(walletPage);
    walletPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    col->addWidget(m_methodPages);
    col->addStretch(1);

    // Footer.
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(pad, 10, pad, pad - 4);
    m_confirmButton = new QPushButton(this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setAutoDefault(false);
    m_confirmButton->setCursor(Qt::PointingHandCursor);
    m_confirmButton->setIcon(kervoIcon(KervoIcon::Tick, kervoColor(KervoColors::onAccent), 20, true));
    m_confirmButton->setIconSize(QSize(20, 20));
    m_confirmButton->setMinimumHeight(50);
    m_confirmButton->setStyleSheet(QStringLiteral("QPushButton { font-size: 15px; font-weight: 800; border-radius: 14px; }"));
    m_confirmSpinner = new BusySpinner(18, kervoColor(KervoColors::onAccent), m_confirmButton);
    m_confirmSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_confirmSpinner->hide();
    footer->addWidget(m_confirmButton);
    root->addLayout(footer);
    connect(m_confirmButton, &QPushButton::clicked, this, &CheckoutDialog::confirm);

    connect(m_discountInput, &QLineEdit::textChanged, this, &CheckoutDialog::refresh);
    connect(m_tenderedInput, &QLineEdit::textChanged, this, &CheckoutDialog::refresh);
}

double CheckoutDialog::subtotal() const
{
    double sum = 0.0;
    for (const SaleItem& item : m_items)
        sum += item.lineSubtotal;
    return sum;
}

double CheckoutDialog::discount() const { return numberOrZero(m_discountInput->text()); }

double CheckoutDialog::totalPayable() const
{
    const double total = subtotal() - discount();
    return total < 0.0 ? 0.0 : total;
}

double CheckoutDialog::tendered() const { return numberOrZero(m_tenderedInput->text()); }

double CheckoutDialog::change() const
{
    const double total = totalPayable();
    const double given = tendered();
    return given >= total ? given - total : 0.0;
}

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
    refresh();
}

void CheckoutDialog::refresh()
{
    const double total = totalPayable();
    m_subtotalLabel->setText(subtotalCaption(m_items.size()));
    m_subtotalValue->setText(formatMoney(subtotal()));
    m_totalValue->setText(formatMoney(total));
    m_confirmButton->setText(confirmCaption(total));

    for (QPushButton* b : std::as_const(m_methodButtons))
        b->setChecked(b->text() == m_paymentMethod);

    const bool cash = m_paymentMethod == PaymentMethod::kCash;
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
        m_changeValue->setText(formatMoney(enough ? given - total : total - given));
        const QColor fg = enough ? kervoColor(KervoColors::successText) : kervoColor(KervoColors::errorText);
        const QColor bg = enough ? kervoColor(KervoColors::successBackground) : kervoColor(KervoColors::errorBackground);
        m_changeBox->setStyleSheet(QStringLiteral("#changeBox { background: %1; border-radius: 12px; }"
                                                  "QLabel { color: %2; font-size: 15px; font-weight: 700; }"
                                                  "#changeValue { font-size: 19px; font-weight: 800; }")
                                       .arg(bg.name(), fg.name()));
    } else {
        const bool gcash = m_paymentMethod == PaymentMethod::kGcash;
        const QString nameKey = gcash ? QStringLiteral("gcashName") : QStringLiteral("mayaName");
        const QString numberKey = gcash ? QStringLiteral("gcashNumber") : QStringLiteral("mayaNumber");
        m_merchantName->setText(m_merchantLoaded ? m_merchant.value(nameKey).toString()
                                                 : (gcash ? kGcashMerchant : kMayaMerchant));
        const QString number = m_merchantLoaded
            ? m_merchant.value(numberKey).toString()
            : (gcash ? PaymentSettingsService::kDefaultGcashNumber : PaymentSettingsService::kDefaultMayaNumber);
        m_merchantNumber->setText(kAccountPrefix + number);
        m_scanNote->setText(QStringLiteral("Scan with %1 app to pay %2").arg(m_paymentMethod, formatMoney(total)));
        m_qrView->setPayload(paymentPayload());
    }
    fitToContent();
}

void CheckoutDialog::fitToContent()
{
    // The body scrolls only when the window is too short for it.
    constexpr int kHeaderAndFooter = 140;
    m_body->layout()->activate();
    const int wanted = m_body->sizeHint().height() + 2;
    m_scroll->setMinimumHeight(qMax(120, qMin(wanted, m_maxHeight - kHeaderAndFooter)));
    if (isVisible())
        adjustSize();
}

void CheckoutDialog::setError(const QString& message)
{
    m_error = message;
    m_errorBox->setMessage(message);
    fitToContent();
}

void CheckoutDialog::setProcessing(bool on)
{
    m_processing = on;
    m_confirmButton->setEnabled(!on);
    if (on) {
        m_confirmButton->setIcon(QIcon());
        // The spinner takes the icon's place, left of the centred caption.
        const int textWidth = m_confirmButton->fontMetrics().horizontalAdvance(m_confirmButton->text());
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
    if (auto* close = findChild<QPushButton*>(QStringLiteral("closeButton")))
        close->setEnabled(!on);
}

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
    setProcessing(true);
    setError(QString());

    const bool wantsPriority = m_prioritySwitch->isChecked();
    const double amountTendered = method == PaymentMethod::kCash ? tendered() : total;
    const QString trimmed = m_customerInput->text().trimmed();
    const std::optional<QString> customer = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const double discountAmount = discount();
    const QList<SaleItem> items = m_items;
    const qint64 shiftId = m_shiftId;

    runAsync(
        this,
        [=]() -> std::optional<Sale> {
            // Drawn before the sale is written: a failed recording still uses the number up.
            std::optional<qint64> priority;
            if (wantsPriority)
                priority = StoreSettingsService::getNextPriorityNumber();
            SaleRepository sales;
            const qint64 id = sales.processSale(customer, items, method, priority, shiftId,
                                                amountTendered, discountAmount);
            return sales.getSaleById(id);
        },
        [this](std::optional<Sale> sale) {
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

void CheckoutDialog::openCompletion(const Sale& sale)
{
    Q_EMIT saleRecorded(sale);
    // The completion dialog outlives this one: it belongs to the checkout's own parent.
    auto* done = new CheckoutCompleteDialog(sale, m_cashierName, m_onCompleted, parentWidget());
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
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavrin
