#pragma once

#include "features/sales/models/sale.h"

#include "core/widgets/kervo_dialog.h"
#include <QString>

#include <functional>

class QPushButton;

namespace tavrin {

// "Sale Completed!": the stored sale's invoice, priority number, customer, total and change, and
// the offer to print the receipt. Either button closes it and then runs the completion action
// (after printing has finished, whatever its outcome).
class CheckoutCompleteDialog : public KervoDialog {
    Q_OBJECT
public:
    CheckoutCompleteDialog(const Sale& sale, const QString& cashierName,
                           std::function<void()> onCompleted, QWidget* parent = nullptr);

    const Sale& sale() const { return m_sale; }

    void reject() override; // Escape and the window's close button act as "Skip"

private:
    void skip();
    void print();

    Sale m_sale;
    QString m_cashierName;
    std::function<void()> m_onCompleted;
    bool m_finished = false;
};

} // namespace tavrin
