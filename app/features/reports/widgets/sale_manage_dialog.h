/*
 * Holds the state and the widgets of a dialog that works on a single sale, known by its id and
 * kept as an optional because there may be no sale to show. Three flags, for loading, editing and
 * busy, describe what the dialog is doing, and callers can read them. Voiding takes two steps in a
 * fixed order: askVoid() obtains the right, then confirmVoid() asks the question and starts the
 * write. Both steps refuse to run without a sale or while the dialog is busy.
 */
#pragma once

#include "features/sales/models/sale.h"

#include "core/widgets/kervo_dialog.h"
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {

class StatePages;

// Shows one stored sale, reprints its receipt, corrects it or voids it. Closes with Accepted
// (the answer true) after a saved correction or a void, so the opener reloads; the close button
// answers false.
class SaleManageDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kNotFound = QStringLiteral("Sale not found");
    static inline const QString kQueuePrefix = QStringLiteral("Queue #");
    static inline const QString kCashierSep = QStringLiteral("  •  Cashier: ");
    static inline const QString kSep = QStringLiteral("  •  ");
    static inline const QString kCustomerPrefix = QStringLiteral("Customer: ");
    static inline const QString kQty = QStringLiteral("Qty");
    static inline const QString kUnitPrice = QStringLiteral("Unit Price");
    static inline const QString kSubtotal = QStringLiteral("Subtotal");
    static inline const QString kDiscount = QStringLiteral("Discount");
    static inline const QString kTotal = QStringLiteral("Total");
    static inline const QString kPaymentPrefix = QStringLiteral("Payment (");
    static inline const QString kChange = QStringLiteral("Change");
    static inline const QString kCustomerField = QStringLiteral("Customer Name (Optional)");
    static inline const QString kCustomerHint = QStringLiteral("e.g. Maria Santos / Table 4");
    static inline const QString kDiscountField = QStringLiteral("Discount (PHP)");
    static inline const QString kPaymentField = QStringLiteral("Payment Method");
    static inline const QString kNewTotal = QStringLiteral("New Total");
    static inline const QString kVoidedText = QStringLiteral("This sale is voided and can no longer be edited.");
    static inline const QString kVoidSale = QStringLiteral("Void Sale");
    static inline const QString kPrintReceipt = QStringLiteral("Print Receipt");
    static inline const QString kEditSale = QStringLiteral("Edit Sale");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kSaveCorrection = QStringLiteral("Save Correction");
    static inline const QString kSaving = QStringLiteral("Saving...");
    static inline const QString kNeedsItem =
        QStringLiteral("At least one item is required. Use \"Void Sale\" to cancel the sale.");
    static inline const QString kVoidTitle = QStringLiteral("Void this sale?");
    static inline const QString kVoidText =
        QStringLiteral("Stock will be returned to inventory and the sale will be excluded from reports.");
    static constexpr int kWidth = 600;
    static constexpr int kMargin = 24;

    explicit SaleManageDialog(qint64 saleId, QWidget* parent = nullptr);
    ~SaleManageDialog() override;

    // Opens the dialog; `changed` runs with true after a saved correction or a void, with false
    // when it was closed otherwise. The dialog deletes itself.
    static SaleManageDialog* openForSale(QWidget* parent, qint64 saleId, std::function<void(bool changed)> done);

    bool isLoading() const { return m_loading; }
    bool isEditing() const { return m_editing; }
    bool isBusy() const { return m_busy; }
    // Can be empty, and starts so; test it before reading the value, as askVoid() and
    // confirmVoid() do.
    const std::optional<Sale>& sale() const { return m_sale; }
    QString errorText() const { return m_error; }
    // "PHP " + the total the edits give, never below 0.
    QString newTotalText() const;

    void load();
    void startEditing();
    void cancelEditing();
    void saveCorrection();
    // Continues to confirmVoid() only from the callback of the right check, and only if the dialog
    // still exists by then.
    void askVoid();
    // Relies on askVoid() for the check of the right and goes straight to the question, so user
    // actions should enter through askVoid().
    void confirmVoid();
    void printReceipt();

private:
    // Ties a sale item to the inputs that edit it, so what is typed can be matched to the item it
    // came from. The struct deletes nothing; its pointers are usable only while the widgets live.
    struct EditLine {
        SaleItem item;
        QLineEdit* qty = nullptr;
        QLineEdit* price = nullptr;
        QLabel* total = nullptr;
    };

    void buildUi();
    void loaded(std::optional<Sale> sale, const QString& cashier);
    void rebuildBody();
    void fitToBody();
    void refreshFooter();
    void refreshNewTotal();
    void setError(const QString& error);
    // confirmVoid() sets this once the user agrees and clears it only when the write fails. After
    // a successful void the dialog finishes still busy, so no second action can start in between.
    void setBusy(bool busy);
    void finishWith(bool changed);

    // Kept apart from m_sale, so the id is known even when there is no sale; confirmVoid() copies
    // it for the database lane.
    qint64 m_saleId;
    std::optional<Sale> m_sale;
    QString m_cashier = QStringLiteral("Cashier");
    // True from construction, so the dialog counts as loading even before load() is called.
    bool m_loading = true;
    bool m_editing = false;
    bool m_busy = false;
    QString m_error;
    QList<EditLine> m_lines;
    // Text, not a number, so it has to be parsed before it can enter a total.
    QString m_discountText = QStringLiteral("0.00");
    QString m_customerText;
    QString m_method = PaymentMethod::kCash;

    // These pointers start null, so code that touches the widgets must run after they have been
    // created.
    StatePages* m_pages = nullptr;
    QLabel* m_invoice = nullptr;
    QLabel* m_queueBadge = nullptr;
    QLabel* m_meta = nullptr;
    QLabel* m_customer = nullptr;
    QWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QLineEdit* m_discountInput = nullptr;
    QLineEdit* m_customerInput = nullptr;
    QComboBox* m_methodCombo = nullptr;
    QLabel* m_newTotal = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_voidedLabel = nullptr;
    QPushButton* m_voidButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace tavrin
