#include "cart_panel.h"

#include "core/format.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "features/sales/models/register_state.h"
#include "core/widgets/elided_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

QString css()
{
    return QStringLiteral(R"(
QFrame#cartPanel { background: #FFFFFF; border: none; }
QFrame#cartPanel[side="true"] { border-left: 1px solid #E0E4EC; }
QLabel#cartTitle { font-size: 17px; font-weight: 700; color: #1F1F1F; }
QLabel#cartCount { font-size: 12px; font-weight: 600; color: #0842A0; background: #D3E3FD;
  border-radius: 9px; padding: 1px 8px; }
QPushButton#clearCartButton { background: transparent; color: #D93025; font-weight: 600;
  padding: 4px 10px; border-radius: 8px; }
QPushButton#clearCartButton:hover { background: #FCE8E6; }
QLabel#cartEmpty { color: #9AA0A6; font-size: 14px; }
QFrame#cartLine { background: transparent; border: none; border-bottom: 1px solid #EDF0F5; }
QLabel#lineName { font-size: 14px; font-weight: 700; color: #1F1F1F; }
QFrame#cartLine QLabel { background: transparent; border: none; }
QToolButton#pricePencil { border: none; background: transparent; padding: 0px; }
QToolButton#priceButton { border: none; background: transparent; color: #5F6368; font-size: 12px;
  padding: 2px 0px; }
QToolButton#priceButton:hover { color: #0B57D0; }
QToolButton#minusButton, QToolButton#plusButton { border: 1px solid #E0E4EC; background: #FFFFFF;
  border-radius: 14px; }
QToolButton#minusButton:hover, QToolButton#plusButton:hover { background: #EEF3FC; }
QToolButton#quantityButton { border: 1px solid #C2D3F2; background: #F4F8FF; border-radius: 8px;
  font-size: 14px; font-weight: 700; color: #1F1F1F; }
QToolButton#quantityButton:hover { border-color: #0B57D0; }
QLabel#lineSubtotal { font-size: 14px; font-weight: 700; color: #1F1F1F; }
QFrame#cartFooter { background: #F8FAFD; border: none; border-top: 1px solid #E0E4EC; }
QLabel#subtotalLabel { font-size: 14px; color: #5F6368; font-weight: 600; }
QLabel#subtotalValue { font-size: 20px; font-weight: 800; color: #0B57D0; }
QPushButton#checkoutButton { min-height: 48px; font-size: 14px; font-weight: 700; border-radius: 12px; }
QFrame#dragHandle { background: #D0D5DD; border-radius: 2px; }
)");
}

QToolButton* roundButton(const QString& name, KervoIcon icon)
{
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(kervoIconFadedWhenDisabled(icon, QColor::fromRgba(0xFF0B57D0), 16));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(28, 28);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

CartPanel::CartPanel(RegisterState* state, bool inSheet, QWidget* parent)
    : QFrame(parent), m_state(state), m_inSheet(inSheet)
{
    setObjectName(QStringLiteral("cartPanel"));
    setProperty("side", !inSheet);
    setStyleSheet(css());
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
    auto* title = new QLabel(kCurrentOrderTitle);
    title->setObjectName(QStringLiteral("cartTitle"));
    m_clear = new QPushButton(kClearCartText);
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
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_linesHost = new QWidget;
    m_linesHost->setObjectName(QStringLiteral("cartLinesHost"));
    m_linesHost->setStyleSheet(QStringLiteral("QWidget#cartLinesHost { background: #FFFFFF; }"));
    m_lines = new QVBoxLayout(m_linesHost);
    m_lines->setContentsMargins(16, 0, 16, 0);
    m_lines->setSpacing(0);
    m_scroll->setWidget(m_linesHost);
    root->addWidget(m_scroll, 1);

    m_empty = new QLabel(kCartEmptyText);
    m_empty->setObjectName(QStringLiteral("cartEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    root->addWidget(m_empty, 1);

    auto* footer = new QFrame;
    footer->setObjectName(QStringLiteral("cartFooter"));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(20, 14, 20, 18);
    footerLayout->setSpacing(12);
    auto* totalRow = new QHBoxLayout;
    auto* subtotalLabel = new QLabel(kSubtotalText);
    subtotalLabel->setObjectName(QStringLiteral("subtotalLabel"));
    m_subtotal = new QLabel;
    m_subtotal->setObjectName(QStringLiteral("subtotalValue"));
    totalRow->addWidget(subtotalLabel);
    totalRow->addStretch();
    totalRow->addWidget(m_subtotal);
    footerLayout->addLayout(totalRow);
    m_checkout = new QPushButton(kProceedToCheckoutText);
    m_checkout->setObjectName(QStringLiteral("checkoutButton"));
    m_checkout->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Payment, Qt::white, 20));
    m_checkout->setIconSize(QSize(20, 20));
    m_checkout->setCursor(Qt::PointingHandCursor);
    m_checkout->setFocusPolicy(Qt::NoFocus);
    footerLayout->addWidget(m_checkout);
    root->addWidget(footer);

    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->clearCart();
    });
    connect(m_checkout, &QPushButton::clicked, this, [this] {
        if (m_state && !m_state->cart().isEmpty())
            Q_EMIT checkoutRequested();
    });
    if (state)
        connect(state, &RegisterState::cartChanged, this, &CartPanel::rebuild);
    rebuild();
}

QWidget* CartPanel::buildLine(int index)
{
    const SaleItem& item = m_state->cart().at(index);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("cartLine"));
    line->setProperty("lineIndex", index);
    auto* grid = new QGridLayout(line);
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
    price->setText(formatMoney(item.unitPrice) + kEachSuffix);
    price->setCursor(Qt::PointingHandCursor);
    price->setFocusPolicy(Qt::NoFocus);
    // With large amounts the line total keeps its whole width; the unit price gives way (its
    // full text is in the tooltip and the price dialog).
    price->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    price->setMinimumWidth(40);
    price->setToolTip(price->text());
    auto* pencil = new QToolButton;
    pencil->setObjectName(QStringLiteral("pricePencil"));
    pencil->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Edit, kervoColor(KervoColors::brandBlue), 14));
    pencil->setIconSize(QSize(13, 13));
    pencil->setCursor(Qt::PointingHandCursor);
    pencil->setFocusPolicy(Qt::NoFocus);
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(2);
    priceRow->addWidget(price);
    priceRow->addWidget(pencil);
    priceRow->addStretch();
    grid->addLayout(priceRow, 1, 0);

    auto* minus = roundButton(QStringLiteral("minusButton"), KervoIcon::Remove);
    auto* qty = new QToolButton;
    qty->setObjectName(QStringLiteral("quantityButton"));
    qty->setText(QString::number(item.quantity));
    qty->setMinimumSize(40, 30);
    qty->setCursor(Qt::PointingHandCursor);
    qty->setFocusPolicy(Qt::NoFocus);
    auto* plus = roundButton(QStringLiteral("plusButton"), KervoIcon::Add);
    grid->addWidget(minus, 1, 1);
    grid->addWidget(qty, 1, 2);
    grid->addWidget(plus, 1, 3);

    auto* subtotal = new QLabel(formatMoney(item.lineSubtotal));
    subtotal->setTextFormat(Qt::PlainText);
    subtotal->setObjectName(QStringLiteral("lineSubtotal"));
    subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    subtotal->setMinimumWidth(84);
    grid->addWidget(subtotal, 1, 4);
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

void CartPanel::rebuild()
{
    // Rows go away later: a click handler of one of them may be what is running now.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const bool empty = !m_state || m_state->cart().isEmpty();
    if (!empty) {
        for (int i = 0; i < m_state->cart().size(); ++i)
            m_lines->addWidget(buildLine(i));
    }
    m_lines->addStretch();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    m_clear->setVisible(!empty);
    m_checkout->setEnabled(!empty);
    m_subtotal->setText(formatMoney(m_state ? m_state->cartSubtotal() : 0.0));
}

} // namespace tavrin
