#pragma once

#include "core/widgets/modal_overlay.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tavrin {

class StatePages;
class CartPanel;

class ProductGridModel;
class ProductGridView;
class RegisterState;

// "No product found for code "<text as typed>""
QString noProductFoundText(const QString& typed);
// "Current Order (3 items)" / "Current Order (1 item)"
QString currentOrderSummary(qint64 itemCount);

// Section 0 of the register frame: code entry, category chips, the product grid and the cart,
// at the right on wide windows and in a bottom sheet on narrow ones. Everything it shows comes
// from the frame's RegisterState.
class RegisterView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCodeEntryHintWide = QStringLiteral("Scan Barcode or Enter Product Code (Press Enter)...");
    static inline const QString kCodeEntryHintNarrow = QStringLiteral("Barcode or SKU...");
    static inline const QString kScanButtonText = QStringLiteral("Scan QR / Barcode");
    // Below this window width the scanner button shows its icon only (the text is its tooltip).
    static constexpr int kWordedScanButtonMinWidth = 1100;
    static inline const QString kNoProductsText = QStringLiteral("No products available. Add items in Products tab.");
    static inline const QString kViewCartText = QStringLiteral("View Cart");

    static constexpr int kCartPanelWidth = 360;

    explicit RegisterView(RegisterState* state, QWidget* parent = nullptr);

    // Chosen by the frame from the window width (wide = 900 or more).
    void setLayoutMode(bool wide, int windowWidth);
    bool isWide() const { return m_wide; }

    ProductGridView* grid() const { return m_grid; }
    ProductGridModel* gridModel() const { return m_model; }
    QLineEdit* codeEntry() const { return m_codeEntry; }
    CartPanel* sidePanel() const { return m_sidePanel; }
    // The open cart sheet's panel, or null.
    CartPanel* sheetPanel() const;

    void openCartSheet();
    void openCheckout();
    void openScanner();
    void openEditPrice(int index);
    void openEditQuantity(int index);

    // Gives the keyboard to the code entry unless a dialog or an overlay is open; true when it did.
    bool focusCodeEntry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLayout* buildCodeRow();
    QWidget* buildChipRow();
    QWidget* buildProductStack();
    QWidget* buildBottomBar();
    void connectInputs();
    void connectState();
    // The code entry takes the keyboard back once `closing` (a dialog or overlay) has gone.
    void refocusWhenClosed(QObject* closing);
    void onProductsChanged();
    void onCartChanged();
    void rebuildChips();
    void syncChipSelection();
    void connectPanel(CartPanel* panel);

    QPointer<RegisterState> m_state;
    bool m_wide = true;
    int m_windowWidth = 1280;

    QLineEdit* m_codeEntry;
    QPushButton* m_scanButton;
    QScrollArea* m_chipScroll;
    QWidget* m_chipHost;
    QHBoxLayout* m_chipLayout;
    QButtonGroup* m_chipGroup;
    QStringList m_chipCategories;
    StatePages* m_productStack;
    QLabel* m_emptyLabel;
    ProductGridView* m_grid;
    ProductGridModel* m_model;
    CartPanel* m_sidePanel;
    QFrame* m_bottomBar;
    QLabel* m_bottomSummary;
    QLabel* m_bottomTotal;
    QPushButton* m_viewCart;
    QPointer<ModalOverlay> m_sheet;
    QPointer<CartPanel> m_sheetPanel;
};

} // namespace tavrin
