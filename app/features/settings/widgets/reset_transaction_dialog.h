#pragma once

#include "core/widgets/kervo_dialog.h"
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tavrin {

// Asks for the word RESET before all transaction data is deleted. The confirm button (and Enter
// in the field) works only while the typed text, trimmed and upper-cased, is exactly that word.
class ResetTransactionDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Reset All Transaction Data?");
    static inline const QString kIntro =
        QStringLiteral("This action permanently deletes all transaction records and cannot be undone:");
    static inline const QString kBoxTitle = QStringLiteral("Will be permanently deleted:");
    static inline const QString kLineSales = QStringLiteral("• All sales, receipts, and sale items");
    static inline const QString kLineLogs = QStringLiteral("• All profit sharing transaction logs");
    static inline const QString kLineShifts = QStringLiteral("• All shift history (including the active shift)");
    static inline const QString kLineQueue = QStringLiteral("• Daily priority queue counter");
    static inline const QString kPreserved = QStringLiteral(
        "Preserved: Products & pricing, partners & profit sharing rules, store branding, and payment QR settings.");
    static inline const QString kTypePrompt = QStringLiteral("Type RESET below to confirm:");
    static inline const QString kWord = QStringLiteral("RESET");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kConfirm = QStringLiteral("Reset Transaction Data");

    explicit ResetTransactionDialog(QWidget* parent = nullptr);

    // Opens the dialog; `answer` gets true only for a confirmed reset. The dialog deletes itself.
    static ResetTransactionDialog* ask(QWidget* parent, std::function<void(bool)> answer);

    static bool matches(const QString& typed) { return typed.trimmed().toUpper() == kWord; }

private:
    QLineEdit* m_input;
    QPushButton* m_confirm;
};

} // namespace tavrin
