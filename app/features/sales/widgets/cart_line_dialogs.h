#pragma once

#include "core/widgets/modal_overlay.h"
#include "core/texts.h"

#include <QPointer>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

class RegisterState;

// Both dialogs act on the line of one product code, found again when they are confirmed, so a
// cart that changed meanwhile is never edited at the wrong line.
class CartLineDialog : public ModalOverlay {
    Q_OBJECT
public:
    static inline const QString kQuantityTitlePrefix = QStringLiteral("Quantity: ");
    static inline const QString kQuantityPrompt = QStringLiteral("Type new quantity and press Enter:");
    static inline const QString kPriceTitlePrefix = QStringLiteral("Price: ");
    static inline const QString kPricePrompt = QStringLiteral("Type new unit price (PHP) and press Enter:");
    static inline const QString kPriceError = QStringLiteral("Enter a valid non-negative price.");
    static inline const QString kOkText = QStringLiteral("OK");
    static inline const QString kRemoveText = QStringLiteral("Remove");
    static inline const QString kCancelText = CommonTexts::kCancel;
    static inline const QString kPricePrefix = CommonTexts::kCurrencyPrefix;

    QLineEdit* input() const { return m_input; }

protected:
    CartLineDialog(QWidget* anchor, RegisterState* state, int index);
    // The line's current index, or -1 when it is gone.
    int lineIndex() const;
    QLabel* addTitle(const QString& text);
    QLabel* addPrompt(const QString& text);

    QPointer<RegisterState> m_state;
    QString m_productCode;
    QString m_productName;
    QLineEdit* m_input = nullptr;
};

// "Quantity: <name>": a whole number; text that is not one keeps the quantity, 0 or less
// removes the line.
class EditQuantityDialog : public CartLineDialog {
    Q_OBJECT
public:
    EditQuantityDialog(QWidget* anchor, RegisterState* state, int index);
    void confirm();
    void removeLine();
};

// "Price: <name>": a decimal of 0 or more, else the error stays until the next keystroke.
class EditPriceDialog : public CartLineDialog {
    Q_OBJECT
public:
    EditPriceDialog(QWidget* anchor, RegisterState* state, int index);
    void confirm();
    QString errorText() const;

private:
    QLabel* m_error;
    QFrame* m_field;
};

} // namespace tavrin
