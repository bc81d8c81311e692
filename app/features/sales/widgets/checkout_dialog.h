#pragma once

#include "core/services/payment_settings_service.h"
#include "features/sales/models/sale.h"

#include "core/widgets/kervo_dialog.h"
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QButtonGroup;
class QAbstractButton;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace tavrin {


class PaymentQrView;

// Takes payment for the cart: customer, priority number, discount, cash or e-wallet, then
// records the sale and hands over to the completion dialog. Never dismissed by clicking outside.
class CheckoutDialog : public KervoDialog {
    Q_OBJECT
public:
    CheckoutDialog(const QList<SaleItem>& items, qint64 shiftId, const QString& cashierName,
                   std::function<void()> onCompleted, QWidget* parent = nullptr);
    ~CheckoutDialog() override;

    // Derived amounts as currently shown.
    double subtotal() const;
    double discount() const;
    double totalPayable() const;
    double tendered() const;
    double change() const;

    QString paymentMethod() const { return m_paymentMethod; }
    void selectPaymentMethod(const QString& method);
    bool isProcessing() const { return m_processing; }
    QString errorMessage() const { return m_error; }
    // The e-wallet QR payload for the selected method (empty for cash).
    QString paymentPayload() const;
    // What the QR panel shows instead of a code (merchant not set up, text too long); empty
    // while a code is shown.
    QString qrNotice() const;
    // Cash, or an e-wallet whose real code is on screen.
    bool walletPayable() const;

    void reject() override;

Q_SIGNALS:
    // The sale was stored and read back; the completion dialog is about to open.
    void saleRecorded(const Sale& sale);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Window-dependent spacing; compact below kRoomyHeight so nothing needs scrolling at 720.
    static constexpr int kRoomyHeight = 800;
    struct Metrics {
        bool narrow = false;
        bool compact = false;
        int gap = 12;
        int pad = 22;
        int boxMargin = 10;
        QRect area;
    };
    CheckoutDialog(const QList<SaleItem>& items, qint64 shiftId, const QString& cashierName,
                   std::function<void()> onCompleted, const Metrics& m, QWidget* parent);
    static Metrics metricsFor(QWidget* parent);
    static Header header(const Metrics& m);
    static Spacing spacing(const Metrics& m);
    void buildUi(const Metrics& m);
    QWidget* buildCustomerBox(const Metrics& m, QWidget* parent);
    QWidget* buildBillBox(const Metrics& m, QWidget* parent);
    QLayout* buildMethodButtons(QWidget* parent);
    QWidget* buildCashPage(const Metrics& m);
    QWidget* buildWalletPage(const Metrics& m);
    void buildFooter(const Metrics& m);
    void refresh();
    void fitToContent();
    void setError(const QString& message);
    void setProcessing(bool on);
    void confirm();
    void openCompletion(const Sale& sale);

    QList<SaleItem> m_items;
    qint64 m_shiftId;
    QString m_cashierName;
    std::function<void()> m_onCompleted;

    QString m_paymentMethod;
    std::optional<PaymentSettings> m_merchant; // none until read
    bool m_processing = false;
    QString m_error;

    int m_maxHeight = 0;
    QLineEdit* m_customerInput = nullptr;
    QAbstractButton* m_prioritySwitch = nullptr;
    QLabel* m_subtotalLabel = nullptr;
    QLabel* m_subtotalValue = nullptr;
    QLineEdit* m_discountInput = nullptr;
    QLabel* m_totalValue = nullptr;
    QList<QPushButton*> m_methodButtons;
    QStackedWidget* m_methodPages = nullptr;
    QLineEdit* m_tenderedInput = nullptr;
    QWidget* m_changeBox = nullptr;
    QLabel* m_changeCaption = nullptr;
    QLabel* m_changeValue = nullptr;
    PaymentQrView* m_qrView = nullptr;
    QLabel* m_merchantName = nullptr;
    QLabel* m_merchantNumber = nullptr;
    QLabel* m_scanNote = nullptr;
    QPushButton* m_confirmButton = nullptr;
    QWidget* m_confirmSpinner = nullptr;
};

} // namespace tavrin
