/*
 * Shows one stored sale in a dialog, lets it be corrected in place and prints its receipt. load()
 * fetches the sale on the database lane and loaded() copies it into the members, from which
 * rebuildBody() draws either plain text or inputs, depending on m_editing. The input pointers
 * double as a mode flag: they are null while reading, and the code that computes totals or saves
 * then falls back to the stored values. refreshFooter() derives the buttons from the page state,
 * the sale's status, m_editing and m_busy, so it has to run after any of these change. Results
 * come back through QPointer guards, since the dialog may be closed while work is running.
 */
#include "sale_manage_dialog.h"

#include "core/audit/audit_log.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/async.h"
#include "core/services/thermal_printer_service.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/state_pages.h"
#include "core/widgets/dialog_parts.h"
#include "features/reports/screens/reports_hooks.h"
#include "features/sales/repositories/sale_repository.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Empty text matches as well, so a field can be cleared while typing. Nine digits at most, which
// always fits a qint64.
const QRegularExpression kWholeNumber(QStringLiteral("^\\d{0,9}$"));
// The digits before the point are optional, so ".5" passes, and so do "" and a lone ".". The
// validator therefore does not promise a number, and readers go through numberOrZero().
const QRegularExpression kDecimal(QStringLiteral("^\\d{0,12}(\\.\\d{0,6})?$"));

// A whole number of at least 1, or nothing.
std::optional<qint64> parseQuantity(const QString& text)
{
    // Empty text fails the conversion and "0" fails the lower bound, so both give nothing, while "
    // 3 " gives 3.
    bool ok = false;
    const qint64 q = text.trimmed().toLongLong(&ok);
    return ok && q >= 1 ? std::optional<qint64>(q) : std::nullopt;
}

// Lets a total be computed while a field is empty or half typed: text that parseDecimal() yields
// no value for counts as 0.
double numberOrZero(const QString& text) { return parseDecimal(text).value_or(0.0); }

// Product names, customer names and error messages pass through here. Plain text format makes a
// name such as "<b>Tea</b>" appear literally instead of being rendered as rich text.
QLabel* plain(const QString& text, QWidget* parent, const QString& role = {})
{
    auto* l = DialogParts::label(text, role, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// "label ........ value" as one row of a grid.
QLabel* amountRow(QGridLayout* grid, const QString& caption, const QString& value, const QString& name, bool bold,
                  QWidget* parent)
{
    // Takes the next row after those the grid already has, so the order of the calls is the order
    // on screen.
    const int row = grid->rowCount();
    auto* c = plain(caption, parent);
    auto* v = plain(value, parent);
    v->setObjectName(name);
    if (bold) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
        v->setFont(f);
    }
    grid->addWidget(c, row, 0);
    grid->addWidget(v, row, 1, Qt::AlignRight);
    return v;
}

} // namespace

SaleManageDialog::SaleManageDialog(qint64 saleId, QWidget* parent)
    : KervoDialog({}, {.header = {kMargin, 20, kMargin, 0}, .headerSpacing = 10, .body = {kMargin, 10, kMargin, 0},
                       .bodySpacing = 10, .footer = {kMargin, 10, kMargin, 20}},
                  parent),
      m_saleId(saleId)
{
    setObjectName(QStringLiteral("saleManageDialog"));
    setWindowTitle(QStringLiteral("Sale"));
    setModal(true);
    setFixedWidth(kWidth);
    // The widgets must exist before load(), which switches m_pages to its loading page and
    // refreshes the footer buttons right away.
    buildUi();
    load();
}

SaleManageDialog::~SaleManageDialog() = default;

// Hands back a dialog that deletes itself on closing, so a caller that keeps the pointer must
// guard it. An empty `done` is allowed; otherwise it gets true only when the dialog was accepted,
// which finishWith(true) does after a saved correction.
SaleManageDialog* SaleManageDialog::openForSale(QWidget* parent, qint64 saleId, std::function<void(bool)> done)
{
    auto* dialog = new SaleManageDialog(saleId, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
        if (done)
            done(result == QDialog::Accepted);
    });
    // A tap beside the dialog closes it without an answer, dropping unsaved edits.
    dialog->openClosingOnOutsideTap();
    return dialog;
}

void SaleManageDialog::buildUi()
{
    // The header: the invoice with its queue badge, then when and by whom, and the customer.
    m_invoice = titleLabel();
    m_invoice->setObjectName(QStringLiteral("saleInvoiceLabel"));
    m_invoice->setWordWrap(false);
    m_queueBadge = plain(QString(), this);
    m_queueBadge->setObjectName(QStringLiteral("saleQueueBadge"));
    KervoTheme::setRole(m_queueBadge, QStringLiteral("badge"));
    m_queueBadge->hide();
    titleColumn()->setSpacing(4);
    // The title label already sits in the title column. It is taken out and put back inside a row
    // of its own, so that the badge can stand beside it; index 0 keeps that row above the meta and
    // customer lines.
    titleColumn()->removeWidget(m_invoice);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(m_invoice);
    titleRow->addWidget(m_queueBadge);
    titleRow->addStretch(1);
    titleColumn()->insertLayout(0, titleRow);
    m_meta = plain(QString(), this, QStringLiteral("caption"));
    m_meta->setObjectName(QStringLiteral("saleMetaLabel"));
    m_meta->setWordWrap(true);
    m_customer = plain(QString(), this, QStringLiteral("caption"));
    m_customer->setObjectName(QStringLiteral("saleCustomerLabel"));
    m_customer->setWordWrap(true);
    m_customer->hide();
    titleColumn()->addWidget(m_meta);
    titleColumn()->addWidget(m_customer);
    closeButton()->setObjectName(QStringLiteral("saleCloseButton"));
    // Drops whatever the base class connected from the close button to this dialog, so that one
    // click runs only the handler below.
    disconnect(closeButton(), nullptr, this, nullptr);
    connect(closeButton(), &QPushButton::clicked, this, [this] { finishWith(false); });
    // The pages scroll their body themselves.
    bodyArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pages = new StatePages(this, 36);
    m_pages->setLoadingMargins(QMargins(0, 60, 0, 60));
    m_pages->spinner()->setObjectName(QStringLiteral("saleLoadingIndicator"));
    body()->addWidget(m_pages);

    auto* missing = new QWidget(m_pages);
    auto* ml = new QVBoxLayout(missing);
    ml->setContentsMargins(0, 40, 0, 40);
    auto* missingText = plain(kNotFound, missing, QStringLiteral("title"));
    missingText->setObjectName(QStringLiteral("saleNotFoundText"));
    missingText->setAlignment(Qt::AlignCenter);
    ml->addWidget(missingText);
    m_pages->setEmptyPage(missing);

    auto* main = new QWidget(m_pages);
    auto* v = new QVBoxLayout(main);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(DialogParts::divider(main));

    // Only the sale's lines and totals go into this scroll area. The error label is added below
    // it, so a message stays in view however far the body is scrolled.
    auto* scroll = new QScrollArea(main);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("saleBodyScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("saleBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 6, 0);
    m_bodyLayout->setSpacing(8);
    scroll->setWidget(m_body);
    v->addWidget(scroll, 1);

    m_errorLabel = plain(QString(), main);
    m_errorLabel->setObjectName(QStringLiteral("saleErrorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    v->addWidget(m_errorLabel);

    QHBoxLayout* footer = KervoDialog::footer();
    m_voidedLabel = plain(kVoidedText, main, QStringLiteral("caption"));
    m_voidedLabel->setObjectName(QStringLiteral("saleVoidedText"));
    m_voidedLabel->setWordWrap(true);
    footer->addWidget(m_voidedLabel, 1);
    m_voidButton = new QPushButton(kVoidSale, main);
    m_voidButton->setObjectName(QStringLiteral("voidSaleButton"));
    KervoTheme::setRole(m_voidButton, QStringLiteral("dialogDangerButton"));
    m_printButton = new QPushButton(kPrintReceipt, main);
    m_printButton->setObjectName(QStringLiteral("printReceiptButton"));
    KervoTheme::setRole(m_printButton, QStringLiteral("dialogOutlinedButton"));
    m_editButton = new QPushButton(kEditSale, main);
    m_editButton->setObjectName(QStringLiteral("editSaleButton"));
    m_cancelButton = new QPushButton(kCancel, main);
    m_cancelButton->setObjectName(QStringLiteral("cancelEditButton"));
    KervoTheme::setRole(m_cancelButton, QStringLiteral("dialogOutlinedButton"));
    m_saveButton = new QPushButton(kSaveCorrection, main);
    m_saveButton->setObjectName(QStringLiteral("saveCorrectionButton"));
    // QDialog lets Enter press an auto-default button. With that off, Enter in a quantity or price
    // field does not set off one of these five actions.
    for (QPushButton* b : {m_voidButton, m_printButton, m_editButton, m_cancelButton, m_saveButton})
        b->setAutoDefault(false);
    footer->addWidget(m_voidButton);
    footer->addStretch(1);
    footer->addWidget(m_printButton);
    footer->addWidget(m_editButton);
    footer->addWidget(m_cancelButton);
    footer->addWidget(m_saveButton);
    m_pages->setContentPage(main);

    connect(m_voidButton, &QPushButton::clicked, this, &SaleManageDialog::askVoid);
    connect(m_printButton, &QPushButton::clicked, this, &SaleManageDialog::printReceipt);
    connect(m_editButton, &QPushButton::clicked, this, &SaleManageDialog::startEditing);
    connect(m_cancelButton, &QPushButton::clicked, this, &SaleManageDialog::cancelEditing);
    connect(m_saveButton, &QPushButton::clicked, this, &SaleManageDialog::saveCorrection);
}

// Runs on opening and again from cancelEditing(), where the fresh copy replaces the edited state.
void SaleManageDialog::load()
{
    m_loading = true;
    m_pages->showLoading();
    refreshFooter();
    // The worker gets a copy of the id, so it never reads the dialog, which may be destroyed while
    // the query runs.
    const qint64 id = m_saleId;
    QPointer<SaleManageDialog> self(this);
    async::run(Lane::Database, this, [id] { return SaleRepository().getSaleWithShiftInfo(id); },
        [self](std::optional<SaleWithShiftInfo> info) {
            if (!self)
                return;
            // A sale that does not exist arrives as an empty optional, not as an error, and leads
            // to the empty page. A blank cashier name is replaced here, so the header and the
            // receipt have something to show.
            if (info)
                self->loaded(info->sale, info->cashierName.isEmpty() ? QStringLiteral("Cashier") : info->cashierName);
            else
                self->loaded(std::nullopt, QStringLiteral("Cashier"));
        },
        [self](const QString& error) {
            if (!self)
                return;
            self->loaded(std::nullopt, QStringLiteral("Cashier"));
            self->setError(error);
        });
}

void SaleManageDialog::loaded(std::optional<Sale> sale, const QString& cashier)
{
    m_sale = std::move(sale);
    m_cashier = cashier;
    // The old entries hold pointers to inputs of the previous body. Starting from fresh entries
    // also throws away edited quantities and prices, as those live only in the inputs.
    m_lines.clear();
    if (m_sale) {
        for (const SaleItem& item : m_sale->items)
            m_lines.append(EditLine{item});
    }
    // These three seed the edit inputs. They are kept apart from m_sale so that what is typed does
    // not alter the stored sale, which the read view and the receipt use.
    m_discountText = formatAmount(m_sale ? m_sale->discountAmount : 0.0);
    m_customerText = m_sale ? m_sale->customerName.value_or(QString()) : QString();
    m_method = m_sale ? m_sale->paymentMethod : PaymentMethod::kCash;
    m_loading = false;
    if (!m_sale) {
        // The page is switched before refreshFooter(), which reads the page state to decide which
        // buttons to show. The same order holds for the content page below.
        m_pages->showEmpty();
        refreshFooter();
        return;
    }
    const Sale& s = *m_sale;
    m_invoice->setText(s.invoiceNumber);
    // The badge is hidden for a sale without a queue number, and its old text does not matter
    // then.
    m_queueBadge->setVisible(s.priorityNumber.has_value());
    if (s.priorityNumber)
        m_queueBadge->setText(kQueuePrefix + QString::number(*s.priorityNumber));
    m_meta->setText(formatReceiptDateTime(s.createdAt) + kCashierSep + m_cashier + kSep + s.status);
    const QString customer = s.customerName.value_or(QString());
    m_customer->setVisible(!customer.isEmpty());
    m_customer->setText(kCustomerPrefix + customer);
    m_pages->showContent();
    rebuildBody();
    refreshFooter();
}

// Throws the whole body away and builds it again for the current mode, so switching modes needs no
// widget-by-widget changes. Callers set m_editing first.
void SaleManageDialog::rebuildBody()
{
    // takeAt() gives up ownership of the layout item but does not touch its widget, so both are
    // disposed of separately. deleteLater() keeps a widget alive until control is back in the
    // event loop; the trailing stretch item has no widget.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old inputs are about to be deleted, so the pointers are cleared before anything can read
    // them. Null also tells newTotalText() and saveCorrection() to use the kept texts.
    m_discountInput = nullptr;
    m_customerInput = nullptr;
    m_methodCombo = nullptr;
    m_newTotal = nullptr;
    if (!m_sale)
        return;

    for (int i = 0; i < m_lines.size(); ++i) {
        // A reference, because the input pointers set below must end up in m_lines itself and not
        // in a copy.
        EditLine& line = m_lines[i];
        auto* row = new QWidget(m_body);
        row->setObjectName(QStringLiteral("saleLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(10);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        auto* name = plain(line.item.productName, row);
        name->setObjectName(QStringLiteral("lineName"));
        name->setWordWrap(true);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        auto* code = plain(line.item.productCode, row, QStringLiteral("caption"));
        code->setObjectName(QStringLiteral("lineCode"));
        names->addWidget(name);
        names->addWidget(code);
        h->addLayout(names, 1);
        if (!m_editing) {
            // Clears pointers left from edit mode, whose widgets are already scheduled for
            // deletion.
            line.qty = line.price = nullptr;
            line.total = nullptr;
            auto* summary = plain(QString::number(line.item.quantity) + QStringLiteral(" x ")
                                      + formatMoney(line.item.unitPrice), row, QStringLiteral("caption"));
            summary->setObjectName(QStringLiteral("lineSummary"));
            auto* subtotal = plain(formatMoney(line.item.lineSubtotal), row);
            subtotal->setObjectName(QStringLiteral("lineSubtotal"));
            subtotal->setFont(bold);
            h->addWidget(summary);
            h->addSpacing(8);
            h->addWidget(subtotal);
        } else {
            auto field = [&](const QString& caption, const QString& text, const QString& objectName,
                             const QRegularExpression& allowed, int width) {
                auto* col = new QVBoxLayout;
                col->setSpacing(2);
                col->addWidget(plain(caption, row, QStringLiteral("caption")));
                auto* edit = new QLineEdit(text, row);
                edit->setObjectName(objectName);
                // The validator is a child of its input and goes away with it. It limits what can
                // be typed; an empty field still gets through and is handled when totals are
                // computed or the sale is saved.
                edit->setValidator(new QRegularExpressionValidator(allowed, edit));
                edit->setFixedWidth(width);
                col->addWidget(edit);
                h->addLayout(col);
                return edit;
            };
            line.qty = field(kQty, QString::number(line.item.quantity), QStringLiteral("lineQtyInput"), kWholeNumber, 70);
            line.price = field(kUnitPrice, formatAmount(line.item.unitPrice), QStringLiteral("linePriceInput"), kDecimal, 110);
            line.total = plain(QString(), row);
            line.total->setObjectName(QStringLiteral("lineTotal"));
            line.total->setFont(bold);
            line.total->setMinimumWidth(110);
            line.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(line.total, 0, Qt::AlignBottom);
            connect(line.qty, &QLineEdit::textChanged, this, &SaleManageDialog::refreshNewTotal);
            connect(line.price, &QLineEdit::textChanged, this, &SaleManageDialog::refreshNewTotal);
        }
        m_bodyLayout->addWidget(row);
    }
    m_bodyLayout->addWidget(DialogParts::divider(m_body));

    const Sale& s = *m_sale;
    auto* totals = new QWidget(m_body);
    totals->setObjectName(QStringLiteral("saleTotals"));
    if (!m_editing) {
        auto* grid = new QGridLayout(totals);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(6);
        amountRow(grid, kSubtotal, formatMoney(s.subtotal), QStringLiteral("subtotalValue"), false, totals);
        amountRow(grid, kDiscount, formatMoney(s.discountAmount), QStringLiteral("discountValue"), false, totals);
        amountRow(grid, kTotal, formatMoney(s.totalAmount), QStringLiteral("totalValue"), true, totals);
        amountRow(grid, kPaymentPrefix + s.paymentMethod + QStringLiteral(")"), formatMoney(s.amountTendered),
                  QStringLiteral("paymentValue"), false, totals);
        amountRow(grid, kChange, formatMoney(s.changeAmount), QStringLiteral("changeValue"), false, totals);
    } else {
        auto* v = new QVBoxLayout(totals);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(plain(kCustomerField, totals, QStringLiteral("section")));
        m_customerInput = new QLineEdit(m_customerText, totals);
        m_customerInput->setObjectName(QStringLiteral("customerInput"));
        m_customerInput->setPlaceholderText(kCustomerHint);
        v->addWidget(m_customerInput);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* left = new QVBoxLayout;
        left->addWidget(plain(kDiscountField, totals, QStringLiteral("section")));
        m_discountInput = new QLineEdit(m_discountText, totals);
        m_discountInput->setObjectName(QStringLiteral("discountInput"));
        m_discountInput->setValidator(new QRegularExpressionValidator(kDecimal, m_discountInput));
        left->addWidget(m_discountInput);
        auto* right = new QVBoxLayout;
        right->addWidget(plain(kPaymentField, totals, QStringLiteral("section")));
        m_methodCombo = new QComboBox(totals);
        m_methodCombo->setObjectName(QStringLiteral("paymentMethodCombo"));
        m_methodCombo->addItems({PaymentMethod::kCash, PaymentMethod::kGcash, PaymentMethod::kMaya});
        // The comparison is made in upper case, so a method stored in another case still finds its
        // entry. An unknown one gives -1 and falls back to the first entry, cash.
        const int at = m_methodCombo->findText(m_method.toUpper());
        m_methodCombo->setCurrentIndex(at >= 0 ? at : 0);
        right->addWidget(m_methodCombo);
        row->addLayout(left, 1);
        row->addLayout(right, 1);
        v->addLayout(row);
        v->addSpacing(6);
        auto* grid = new QGridLayout;
        m_newTotal = amountRow(grid, kNewTotal, QString(), QStringLiteral("newTotalValue"), true, totals);
        v->addLayout(grid);
        connect(m_discountInput, &QLineEdit::textChanged, this, &SaleManageDialog::refreshNewTotal);
        connect(m_customerInput, &QLineEdit::textChanged, this, [this](const QString& t) { m_customerText = t; });
        connect(m_methodCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) { m_method = t; });
        // The connections above react only to later changes, so the line totals and the new total
        // are filled in once here.
        refreshNewTotal();
    }
    m_bodyLayout->addWidget(totals);
    m_bodyLayout->addStretch(1);
    // Rows added to a shown dialog show on the next event round (until then the layout leaves
    // them out): measure after that.
    QMetaObject::invokeMethod(this, &SaleManageDialog::fitToBody, Qt::QueuedConnection);
}

void SaleManageDialog::fitToBody()
{
    // The dialog grows with its body (editing adds inputs and the new total) up to what the
    // screen holds; only a longer body scrolls.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // Leaves 300 pixels of the available height for the header, the footer and some air, but never
    // less than 220 for the body: 1040 available gives 740, 500 gives 220. Without a screen, 440
    // is used.
    const int room = qMax(220, screen ? screen->availableGeometry().height() - 300 : 440);
    m_bodyLayout->activate();
    // Wrapped product names make the height depend on the width, so the body is measured at the
    // width it will really have: the dialog less both margins and the scroll bar.
    const int bodyWidth = kWidth - 2 * kMargin - m_scroll->verticalScrollBar()->sizeHint().width();
    const int wanted = m_body->hasHeightForWidth() ? m_body->heightForWidth(bodyWidth) : m_body->sizeHint().height();
    // With 740 of room, a body wanting 300 gets exactly 300 and does not scroll, while one wanting
    // 900 gets 740 and does.
    m_scroll->setFixedHeight(qMin(wanted, room));
    // The page and the stack hear of the new height only on the next event round: tell them now.
    m_pages->currentWidget()->updateGeometry();
    m_pages->updateGeometry();
    refit();
    // A header wrapped over more lines than its size hint said: take the height it needs at
    // this width, so the body never runs under the buttons.
    if (layout()->hasHeightForWidth()) {
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
    // The height may have changed, so the dialog is centred over its owner's window again. The top
    // edge stops at the owner's: with the owner's top at 0, its centre at 400 and a height of 900,
    // the result is 0 and not -50.
    if (isVisible() && parentWidget()) {
        const QRect owner = parentWidget()->window()->geometry();
        move(owner.center().x() - this->width() / 2, qMax(owner.top(), owner.center().y() - height() / 2));
    }
}

// Sums quantity times price from the inputs, or from the stored items while reading, and then
// takes off the discount. 2 x 50 plus 1 x 30 less 20 gives 110; a discount of 200 would give 0, as
// the total does not go below zero.
QString SaleManageDialog::newTotalText() const
{
    double subtotal = 0.0;
    for (const EditLine& line : m_lines) {
        const double qty = line.qty ? numberOrZero(line.qty->text()) : double(line.item.quantity);
        const double price = line.price ? numberOrZero(line.price->text()) : line.item.unitPrice;
        subtotal += qty * price;
    }
    const double discount = numberOrZero(m_discountInput ? m_discountInput->text() : m_discountText);
    return formatMoney(qMax(0.0, subtotal - discount));
}

void SaleManageDialog::refreshNewTotal()
{
    for (EditLine& line : m_lines) {
        // rebuildBody() sets the total label together with both inputs and clears all three
        // together, so a non-null label means that the inputs can be read.
        if (line.total)
            line.total->setText(formatMoney(numberOrZero(line.qty->text()) * numberOrZero(line.price->text())));
    }
    // Keeps the typed discount in the member, so it is still there when the input is gone.
    if (m_discountInput)
        m_discountText = m_discountInput->text();
    if (m_newTotal)
        m_newTotal->setText(newTotalText());
}

// Works everything out from the current state, so it can be called at any time. A voided sale
// shows its notice instead of the buttons, even if m_editing is set.
void SaleManageDialog::refreshFooter()
{
    // The buttons act on a shown sale: none while loading or when it is not found.
    const bool shown = m_pages->state() == StatePages::State::Content;
    const bool voided = m_sale && m_sale->status == SaleStatus::kVoided;
    m_voidedLabel->setVisible(shown && voided);
    m_voidButton->setVisible(shown && !voided);
    m_printButton->setVisible(shown && !voided);
    m_editButton->setVisible(shown && !voided && !m_editing);
    m_cancelButton->setVisible(shown && !voided && m_editing);
    m_saveButton->setVisible(shown && !voided && m_editing);
    // While a save is running these stay visible but disabled, and the save button's caption shows
    // the progress.
    m_voidButton->setEnabled(!m_busy);
    m_cancelButton->setEnabled(!m_busy);
    m_saveButton->setEnabled(!m_busy);
    m_saveButton->setText(m_busy ? kSaving : kSaveCorrection);
}

// An empty text clears the message and hides the label, so it takes up no space.
void SaleManageDialog::setError(const QString& error)
{
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
}

void SaleManageDialog::setBusy(bool busy)
{
    m_busy = busy;
    refreshFooter();
}

void SaleManageDialog::startEditing()
{
    if (!m_sale || m_sale->status == SaleStatus::kVoided || m_busy)
        return;
    QPointer<SaleManageDialog> self(this);
    // The callback may come after the dialog has closed or its state has changed, so it checks the
    // dialog, the sale and the busy flag again before switching to edit mode.
    ReportsHooks::requireRight(this, Right::VoidCorrect, [self] {
        if (!self || !self->m_sale || self->m_busy)
            return;
        self->m_editing = true;
        self->rebuildBody();
        self->refreshFooter();
    });
}

void SaleManageDialog::cancelEditing()
{
    if (m_busy)
        return;
    // Must be reset before load(), because loaded() rebuilds the body in whatever mode this flag
    // says. Reloading then restores the lines, discount, customer and payment method from the
    // stored sale.
    m_editing = false;
    setError(QString());
    load();
}

void SaleManageDialog::saveCorrection()
{
    if (!m_sale || !m_editing || m_busy)
        return;
    QList<SaleItem> items;
    for (const EditLine& line : m_lines) {
        // A line whose quantity is empty or 0 is left out, which is how an item is removed from
        // the sale: quantities 2, 0 and "" leave one item. An empty price, on the other hand,
        // keeps the line at price 0.
        const std::optional<qint64> qty = parseQuantity(line.qty ? line.qty->text() : QString());
        if (!qty)
            continue;
        const double price = numberOrZero(line.price ? line.price->text() : QString());
        // Only price and quantity come from the inputs; the product's id, code, name and unit
        // capital are carried over from the stored line.
        items.append(SaleItem::line(line.item.productId, line.item.productCode, line.item.productName,
                                    line.item.unitCapital, price, *qty));
    }
    // At least one line has to remain. This is checked before the dialog turns busy, so the user
    // can go on editing at once.
    if (items.isEmpty()) {
        setError(kNeedsItem);
        return;
    }
    // Set before the work is queued: a second click then stops at the m_busy check above instead
    // of queuing another update.
    setBusy(true);
    setError(QString());
    const QString customer = (m_customerInput ? m_customerInput->text() : m_customerText).trimmed();
    // A blank or all-space name is passed on as no customer rather than as an empty string.
    const std::optional<QString> customerName = customer.isEmpty() ? std::nullopt : std::optional<QString>(customer);
    const double discount = numberOrZero(m_discountInput ? m_discountInput->text() : m_discountText);
    const QString method = m_methodCombo ? m_methodCombo->currentText() : m_method;
    const std::optional<qint64> priority = m_sale->priorityNumber;
    const qint64 id = m_saleId;
    // The acting user is read here, when the save is requested, and handed to the worker, where
    // the scope object applies it for the duration of the update.
    const AuditActor actor = AuditActor::session();
    QPointer<SaleManageDialog> self(this);
    // The worker gets copies of all values and does not touch the widgets. Success closes the
    // dialog as accepted, so the busy state is left on; a failure shows the message and unlocks
    // the buttons with the edits still in the inputs.
    async::run(Lane::Database, this,
        [customerName, items, method, priority, id, discount, actor] {
            const AuditActor::Scope as(actor);
            SaleRepository().updateSale(customerName, items, method, priority, id, discount);
        },
        [self] {
            if (self)
                self->finishWith(true);
        },
        [self](const QString& error) {
            if (!self)
                return;
            self->setError(error);
            self->setBusy(false);
        });
}

void SaleManageDialog::printReceipt()
{
    if (!m_sale)
        return;
    // Always the sale as stored, never unsaved edits.
    QPointer<SaleManageDialog> self(this);
    // Failures can come two ways: thrown directly by the call, or later as a message to the
    // callback. Both end up in the same error label, and an empty message leaves it as it is.
    try {
        ThermalPrinterService::printReceipt(
            m_cashier, *m_sale,
            [self](bool, const QString& error) {
                if (self && !error.isEmpty())
                    self->setError(error);
            },
            this, this);
    } catch (const std::exception& e) {
        setError(QString::fromUtf8(e.what()));
    }
}

// The accept or reject chosen here becomes the true or false that openForSale() passes to its
// caller.
void SaleManageDialog::finishWith(bool changed)
{
    if (changed)
        accept();
    else
        reject();
}

} // namespace tavrin
