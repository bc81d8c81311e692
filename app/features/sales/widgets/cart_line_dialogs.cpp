/*
 * Edits the quantity or unit price of one cart line in a centred overlay. The shared base
 * remembers the product's code and name at opening, and each dialog fills its input from the line
 * as it stands then. Enter and OK both run confirm(), which reads the text, looks the line up
 * again and passes the new value to the register state before closing. A line that has gone by
 * then changes nothing, and the overlay still closes. An invalid price is the one input that keeps
 * its dialog open.
 */
#include "cart_line_dialogs.h"

#include "core/format.h"
#include "core/theme/kervo_theme.h"
#include "features/sales/models/register_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The button has no parent yet; the layout it joins gives it one. Auto-default is off so that a
// button does not claim Enter, which the inputs handle through returnPressed.
QPushButton* button(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// A null state or an index outside the cart leaves code and name empty, so the title shows its
// prefix alone.
CartLineDialog::CartLineDialog(QWidget* anchor, RegisterState* state, int index)
    : ModalOverlay(anchor, Placement::Center), m_state(state)
{
    if (state && index >= 0 && index < state->cart().size()) {
        m_productCode = state->cart().at(index).productCode;
        m_productName = state->cart().at(index).productName;
    }
    setPanelWidth(380);
    KervoTheme::setRole(panel(), QStringLiteral("cartLinePanel"));
}

// Searches the cart as it is now and returns the first line with the remembered code. For a cart
// A, B, C and a dialog opened on C, the index is 2; once A is removed it is 1. A destroyed state
// reads as null through the QPointer and gives -1, so an index of 0 or more also proves that
// m_state is usable.
int CartLineDialog::lineIndex() const
{
    if (!m_state)
        return -1;
    const auto& cart = m_state->cart();
    for (int i = 0; i < cart.size(); ++i) {
        if (cart.at(i).productCode == m_productCode)
            return i;
    }
    return -1;
}

QLabel* CartLineDialog::addTitle(const QString& text)
{
    auto* title = new QLabel;
    // Product names may hold characters such as < that automatic detection could take for rich
    // text.
    title->setTextFormat(Qt::PlainText);
    title->setText(text);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    contentLayout()->addWidget(title);
    return title;
}

QLabel* CartLineDialog::addPrompt(const QString& text)
{
    auto* prompt = new QLabel;
    prompt->setTextFormat(Qt::PlainText);
    prompt->setText(text);
    prompt->setObjectName(QStringLiteral("dialogPrompt"));
    prompt->setWordWrap(true);
    contentLayout()->addWidget(prompt);
    return prompt;
}

EditQuantityDialog::EditQuantityDialog(QWidget* anchor, RegisterState* state, int index)
    : CartLineDialog(anchor, state, index)
{
    setObjectName(QStringLiteral("editQuantityDialog"));
    addTitle(CartLineDialog::kQuantityTitlePrefix + m_productName);
    addPrompt(CartLineDialog::kQuantityPrompt);
    m_input = new QLineEdit;
    m_input->setObjectName(QStringLiteral("lineInput"));
    m_input->setAlignment(Qt::AlignCenter);
    m_input->setInputMethodHints(Qt::ImhDigitsOnly);
    const int i = lineIndex();
    m_input->setText(i >= 0 ? QString::number(state->cart().at(i).quantity) : QString());
    // With the old value selected, the first digit typed replaces it.
    m_input->selectAll();
    contentLayout()->addWidget(m_input);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    auto* remove = button(CartLineDialog::kRemoveText, QStringLiteral("removeButton"));
    auto* ok = button(CartLineDialog::kOkText, QStringLiteral("okButton"));
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok);
    contentLayout()->addLayout(buttons);

    setInitialFocus(m_input);
    connect(m_input, &QLineEdit::returnPressed, this, &EditQuantityDialog::confirm);
    connect(ok, &QPushButton::clicked, this, &EditQuantityDialog::confirm);
    connect(remove, &QPushButton::clicked, this, &EditQuantityDialog::removeLine);
}

// The isClosing() check makes a second Enter or click during closing do nothing, so the value is
// applied once.
void EditQuantityDialog::confirm()
{
    if (isClosing())
        return;
    const int i = lineIndex();
    if (i >= 0) {
        bool ok = false;
        // " 12 " becomes 12. Empty text, "2.5" or a number too large for 64 bits clears ok, and
        // the line's present quantity is written back.
        const qint64 typed = m_input->text().trimmed().toLongLong(&ok);
        const qint64 quantity = ok ? typed : m_state->cart().at(i).quantity;
        m_state->setQuantity(i, quantity);
    }
    close();
}

void EditQuantityDialog::removeLine()
{
    if (isClosing())
        return;
    const int i = lineIndex();
    if (i >= 0)
        m_state->setQuantity(i, 0);
    close();
}

EditPriceDialog::EditPriceDialog(QWidget* anchor, RegisterState* state, int index)
    : CartLineDialog(anchor, state, index)
{
    setObjectName(QStringLiteral("editPriceDialog"));
    addTitle(CartLineDialog::kPriceTitlePrefix + m_productName);
    addPrompt(CartLineDialog::kPricePrompt);

    auto* field = new QFrame;
    field->setObjectName(QStringLiteral("priceField"));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(0);
    auto* prefix = new QLabel(CartLineDialog::kPricePrefix);
    prefix->setObjectName(QStringLiteral("pricePrefix"));
    m_input = new QLineEdit;
    m_input->setObjectName(QStringLiteral("priceInput"));
    m_input->setAlignment(Qt::AlignCenter);
    m_input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const int i = lineIndex();
    m_input->setText(i >= 0 ? formatAmount(state->cart().at(i).unitPrice) : QString());
    m_input->selectAll();
    fieldRow->addWidget(prefix);
    fieldRow->addWidget(m_input, 1);
    fieldRow->addSpacing(12 + prefix->sizeHint().width() - 12); // keeps the number centred
    contentLayout()->addWidget(field);

    m_error = new QLabel(CartLineDialog::kPriceError);
    m_error->setObjectName(QStringLiteral("priceError"));
    m_error->hide();
    contentLayout()->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    auto* cancel = button(CartLineDialog::kCancelText, QStringLiteral("cancelButton"));
    auto* ok = button(CartLineDialog::kOkText, QStringLiteral("okButton"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    contentLayout()->addLayout(buttons);

    setInitialFocus(m_input);
    connect(m_input, &QLineEdit::returnPressed, this, &EditPriceDialog::confirm);
    connect(ok, &QPushButton::clicked, this, &EditPriceDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &ModalOverlay::close);
    // textEdited fires for the user's typing but not for setText(). Only the first edit after an
    // error does any work; later ones return at once.
    connect(m_input, &QLineEdit::textEdited, this, [this, field] {
        if (m_error->isHidden())
            return;
        m_error->hide();
        field->setProperty("error", false);
        // A changed dynamic property does not restyle a widget by itself, so the field is
        // repolished.
        KervoTheme::repolish(field);
        relayoutLater();
    });
    m_field = field;
}

// isHidden() reports the label's own flag, so the result does not depend on whether the dialog
// itself is on screen.
QString EditPriceDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void EditPriceDialog::confirm()
{
    if (isClosing())
        return;
    // The price is checked before the line is looked up: "0" passes, while "abc" or "-5" shows the
    // error and returns with the dialog open and the cart untouched.
    const auto price = parseDecimal(m_input->text().trimmed());
    if (!price || *price < 0.0) {
        m_error->show();
        m_field->setProperty("error", true);
        KervoTheme::repolish(m_field);
        relayoutLater();
        return;
    }
    const int i = lineIndex();
    if (i >= 0)
        m_state->setUnitPrice(i, *price);
    close();
}

} // namespace tavrin
