/*
 * Mirrors the register's cart as a list of rows between a header and a footer with the subtotal.
 * Data comes in one way: cartChanged calls rebuild(), which drops the rows, builds new ones from
 * the state and sets which parts are visible or enabled. Clicks go back either as direct calls on
 * the state (clear, minus, plus) or as signals (checkout, price, quantity) that leave the action
 * to the receiver. Row geometry is handled apart from this: arrange() picks one of two grid
 * layouts from the list width, once when a row is added and again when the scroll viewport is
 * resized.
 */
#include "cart_panel.h"

#include "core/format.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "features/sales/models/register_state.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

// The fixed 28 x 28 size gives both round buttons the same known width, which sideBySideWidth()
// adds up. Without a focus policy, a click leaves the keyboard focus where it was.
QToolButton* roundButton(const QString& name, KervoIcon icon)
{
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(kervoIconFadedWhenDisabled(icon, kervoColor(KervoColors::brandBlue), 16));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(28, 28);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Creates the fixed parts once; only the rows inside m_lines are replaced later. The state may be
// null, in which case the panel stays in its empty look, and it may be destroyed before the panel,
// since m_state is a QPointer.
CartPanel::CartPanel(RegisterState* state, bool inSheet, QWidget* parent)
    : QFrame(parent), m_state(state), m_inSheet(inSheet)
{
    setObjectName(QStringLiteral("cartPanel"));
    setProperty("side", !inSheet);
    KervoTheme::setRole(this, QStringLiteral("cartPanel"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    if (inSheet) {
        auto* handleRow = new QHBoxLayout;
        handleRow->setContentsMargins(0, 10, 0, 2);
        auto* handle = new QFrame;
        handle->setObjectName(QStringLiteral("dragHandle"));
        handle->setFixedSize(40, 4);
        handleRow->addStretch();
        handleRow->addWidget(handle);
        handleRow->addStretch();
        root->addLayout(handleRow);
    }

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, inSheet ? 10 : 18, 14, 10);
    auto* icon = new QLabel;
    icon->setPixmap(kervoIconPixmap(KervoIcon::Cart, kervoColor(KervoColors::brandBlue), 22));
    auto* title = new QLabel(CartPanel::kCurrentOrderTitle);
    title->setObjectName(QStringLiteral("cartTitle"));
    m_clear = new QPushButton(CartPanel::kClearCartText);
    m_clear->setObjectName(QStringLiteral("clearCartButton"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFocusPolicy(Qt::NoFocus);
    header->addWidget(icon);
    header->addSpacing(6);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(m_clear);
    root->addLayout(header);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("cartLines"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KervoTheme::setRole(m_scroll, QStringLiteral("cartLines"));
    m_linesHost = new QWidget;
    m_linesHost->setObjectName(QStringLiteral("cartLinesHost"));
    KervoTheme::setRole(m_linesHost, QStringLiteral("cartLinesHost"));
    m_lines = new QVBoxLayout(m_linesHost);
    m_lines->setContentsMargins(16, 0, 16, 0);
    m_lines->setSpacing(0);
    m_scroll->setWidget(m_linesHost);
    root->addWidget(m_scroll, 1);
    // The viewport is watched rather than the panel because its width is what the rows really get,
    // and it also changes when a vertical scroll bar appears.
    m_scroll->viewport()->installEventFilter(this);

    m_empty = new QLabel(CartPanel::kCartEmptyText);
    m_empty->setObjectName(QStringLiteral("cartEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The list and this label have the same stretch and rebuild() shows just one of them, so the
    // footer stays at the bottom in both cases.
    root->addWidget(m_empty, 1);

    auto* footer = new QFrame;
    footer->setObjectName(QStringLiteral("cartFooter"));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(20, 14, 20, 18);
    footerLayout->setSpacing(12);
    auto* totalRow = new QHBoxLayout;
    auto* subtotalLabel = new QLabel(CartPanel::kSubtotalText);
    subtotalLabel->setObjectName(QStringLiteral("subtotalLabel"));
    m_subtotal = new QLabel;
    m_subtotal->setObjectName(QStringLiteral("subtotalValue"));
    totalRow->addWidget(subtotalLabel);
    totalRow->addStretch();
    totalRow->addWidget(m_subtotal);
    footerLayout->addLayout(totalRow);
    m_checkout = new QPushButton(CartPanel::kProceedToCheckoutText);
    m_checkout->setObjectName(QStringLiteral("checkoutButton"));
    m_checkout->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Payment, kervoColor(KervoColors::onAccent), 20));
    m_checkout->setIconSize(QSize(20, 20));
    m_checkout->setCursor(Qt::PointingHandCursor);
    m_checkout->setFocusPolicy(Qt::NoFocus);
    footerLayout->addWidget(m_checkout);
    root->addWidget(footer);

    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->clearCart();
    });
    // The cart is checked again at the click, so the signal is not sent for an empty cart or a
    // destroyed state.
    connect(m_checkout, &QPushButton::clicked, this, [this] {
        if (m_state && !m_state->cart().isEmpty())
            Q_EMIT checkoutRequested();
    });
    if (state)
        connect(state, &RegisterState::cartChanged, this, &CartPanel::rebuild);
    // The first fill is done by hand, as cartChanged reports later changes only. It must come last
    // because rebuild() uses nearly all the widgets made above.
    rebuild();
}

namespace {

// One cart line. Every amount stays whole: when the unit price, the buttons and the line total
// do not fit side by side in the list's width, the price takes its own row under the name.
class CartLine : public QFrame {
public:
    QGridLayout* grid = nullptr;
    QWidget* price = nullptr; // the price text with its pencil
    QList<QWidget*> controls;  // minus, quantity, plus, line total
    bool stacked = false;

    // The width needed to keep everything on one row. With margins of 4 + 4, a price of 120 and
    // controls of 28, 40, 28 and 84, each preceded by a gap of 6, it is 8 + 120 + 34 + 46 + 34 +
    // 90 = 332.
    int sideBySideWidth() const
    {
        const QMargins m = grid->contentsMargins();
        int width = m.left() + m.right() + price->sizeHint().width();
        for (QWidget* w : controls)
            width += grid->horizontalSpacing() + std::max(w->sizeHint().width(), w->minimumWidth());
        return width;
    }

    // Measured in the look of the list: call once the line is in it.
    void arrange(int width)
    {
        // Short totals line up; long ones keep their whole width.
        QWidget* total = controls.last();
        // This has to precede the width check, which counts the total's minimum width. A total 60
        // wide is given 84, one 130 wide gets 130.
        total->setMinimumWidth(std::max(84, total->sizeHint().width()));
        const bool stack = width < sideBySideWidth();
        // Skips the work when the layout would not change. On the first call the price is not in
        // the grid yet, so indexOf() is -1 and the widgets are placed even though stacked already
        // matches.
        if (stack == stacked && grid->indexOf(price) >= 0)
            return;
        stacked = stack;
        setProperty("stacked", stack);
        grid->removeWidget(price);
        for (QWidget* w : controls)
            grid->removeWidget(w);
        const int row = stack ? 2 : 1;
        // Stacked, the price spans all five columns of row 1 and the controls take columns 1 to 4
        // of row 2. Otherwise the price keeps column 0 and shares row 1 with them.
        grid->addWidget(price, 1, 0, 1, stack ? 5 : 1);
        for (int c = 0; c < controls.size(); ++c)
            grid->addWidget(controls[c], row, c + 1);
    }
};

} // namespace

// Makes the row for one cart index; rebuild() makes sure that the state exists and the index is in
// range. The price box and the controls are created here but not put in the grid: arrange() does
// that once the row is in the list and its real sizes are known.
QWidget* CartPanel::buildLine(int index)
{
    const SaleItem& item = m_state->cart().at(index);
    auto* line = new CartLine;
    line->setObjectName(QStringLiteral("cartLine"));
    line->setProperty("lineIndex", index);
    auto* grid = new QGridLayout(line);
    line->grid = grid;
    grid->setContentsMargins(4, 12, 4, 12);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    auto* name = new ElidedLabel(item.productName);
    name->setObjectName(QStringLiteral("lineName"));
    name->setToolTip(item.productName);
    grid->addWidget(name, 0, 0, 1, 5);

    // The price text and the pencil after it both open the price dialog.
    auto* price = new QToolButton;
    price->setObjectName(QStringLiteral("priceButton"));
    price->setText(formatMoney(item.unitPrice) + CartPanel::kEachSuffix);
    price->setCursor(Qt::PointingHandCursor);
    price->setFocusPolicy(Qt::NoFocus);
    price->setToolTip(price->text());
    auto* pencil = new QToolButton;
    pencil->setObjectName(QStringLiteral("pricePencil"));
    pencil->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Edit, kervoColor(KervoColors::brandBlue), 14));
    pencil->setIconSize(QSize(13, 13));
    pencil->setCursor(Qt::PointingHandCursor);
    pencil->setFocusPolicy(Qt::NoFocus);
    auto* priceBox = new QWidget;
    priceBox->setObjectName(QStringLiteral("linePriceBox"));
    auto* priceRow = new QHBoxLayout(priceBox);
    priceRow->setContentsMargins(0, 0, 0, 0);
    priceRow->setSpacing(2);
    priceRow->addWidget(price);
    priceRow->addWidget(pencil);
    priceRow->addStretch();
    line->price = priceBox;

    auto* minus = roundButton(QStringLiteral("minusButton"), KervoIcon::Remove);
    auto* qty = new QToolButton;
    qty->setObjectName(QStringLiteral("quantityButton"));
    qty->setText(QString::number(item.quantity));
    qty->setMinimumSize(40, 30);
    qty->setCursor(Qt::PointingHandCursor);
    qty->setFocusPolicy(Qt::NoFocus);
    auto* plus = roundButton(QStringLiteral("plusButton"), KervoIcon::Add);

    auto* subtotal = new QLabel(formatMoney(item.lineSubtotal));
    subtotal->setTextFormat(Qt::PlainText);
    subtotal->setObjectName(QStringLiteral("lineSubtotal"));
    subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The order matters: arrange() places these from left to right and treats the last one as the
    // line total.
    line->controls = {minus, qty, plus, subtotal};
    // Column 0 takes the spare width, which pushes the controls to the right edge in both layouts.
    grid->setColumnStretch(0, 1);

    // Lines are rebuilt at every change, so the index stays right for the life of the row.
    connect(price, &QToolButton::clicked, this, [this, index] { Q_EMIT editPriceRequested(index); });
    connect(pencil, &QToolButton::clicked, this, [this, index] { Q_EMIT editPriceRequested(index); });
    connect(qty, &QToolButton::clicked, this, [this, index] { Q_EMIT editQuantityRequested(index); });
    connect(minus, &QToolButton::clicked, this, [this, index] {
        if (m_state)
            m_state->updateQuantity(index, -1);
    });
    connect(plus, &QToolButton::clicked, this, [this, index] {
        if (m_state)
            m_state->updateQuantity(index, +1);
    });
    return line;
}

int CartPanel::lineWidth() const
{
    // The side margins of 16 each come off the viewport: 364 leaves 332, while 360 leaves 328.
    const QMargins m = m_lines->contentsMargins();
    return m_scroll->viewport()->width() - m.left() - m.right();
}

// Re-decides the layout of each row after a width change, without rebuilding any. The event is
// passed on to the base class, so the viewport still handles its own resize.
bool CartPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        const int width = lineWidth();
        for (QObject* child : m_linesHost->children())
            if (auto* line = dynamic_cast<CartLine*>(child))
                line->arrange(width);
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces all rows with ones made from the present cart, then updates the parts that depend on
// whether it is empty.
void CartPanel::rebuild()
{
    // Rows go away later: a click handler of one of them may be what is running now.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        // The trailing stretch has no widget, so only its layout item is deleted. A row is
        // detached at once, which keeps eventFilter() from finding it among the host's children
        // before deleteLater() destroys it.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const bool empty = !m_state || m_state->cart().isEmpty();
    if (!empty) {
        for (int i = 0; i < m_state->cart().size(); ++i) {
            QWidget* line = buildLine(i);
            m_lines->addWidget(line);
            // Style sheet fonts and padding affect the size hints, so the row is polished inside
            // the list before arrange() measures it.
            line->ensurePolished();
            static_cast<CartLine*>(line)->arrange(lineWidth());
        }
    }
    // Keeps a short list at the top; the loop above takes this stretch out again at the next
    // rebuild.
    m_lines->addStretch();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    m_clear->setVisible(!empty);
    m_checkout->setEnabled(!empty);
    m_subtotal->setText(formatMoney(m_state ? m_state->cartSubtotal() : 0.0));
}

} // namespace tavrin
