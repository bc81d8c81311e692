#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {

class RegisterState;

// The cart: header with "Clear", one row per line (price, minus / quantity / plus, subtotal),
// and the footer with the subtotal and the checkout button. Redrawn from the register state
// at every change, so the side panel and the sheet always show the current cart.
class CartPanel : public QFrame {
    Q_OBJECT
public:
    static inline const QString kCurrentOrderTitle = QStringLiteral("Current Order");
    static inline const QString kClearCartText = QStringLiteral("Clear");
    static inline const QString kCartEmptyText = QStringLiteral("Cart is empty.\nTap a product or scan barcode.");
    static inline const QString kSubtotalText = QStringLiteral("Subtotal");
    static inline const QString kProceedToCheckoutText = QStringLiteral("PROCEED TO CHECKOUT");
    static inline const QString kEachSuffix = QStringLiteral(" each");

    CartPanel(RegisterState* state, bool inSheet, QWidget* parent = nullptr);

    QPushButton* checkoutButton() const { return m_checkout; }
    QPushButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    void checkoutRequested();
    void editPriceRequested(int index);
    void editQuantityRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* buildLine(int index);
    // The width a line has in the list.
    int lineWidth() const;

    QPointer<RegisterState> m_state;
    bool m_inSheet;
    QPushButton* m_clear;
    QScrollArea* m_scroll;
    QWidget* m_linesHost;
    QVBoxLayout* m_lines;
    QLabel* m_empty;
    QLabel* m_subtotal;
    QPushButton* m_checkout;
};

} // namespace tavrin
