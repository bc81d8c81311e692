#pragma once

#include "core/widgets/titled_dialog.h"

#include <functional>

namespace tavrin {

// A yes/no question: the text, "Cancel" and a confirming button (red for destructive ones).
// Dismissing it counts as no. The answer arrives once, after the dialog closed.
// objectNames: "confirmDialog", "confirmMessage", "cancelButton", "confirmButton".
class ConfirmDialog : public TitledDialog {
    Q_OBJECT
public:
    static inline const QString kCancel = QStringLiteral("Cancel");

    ConfirmDialog(const QString& title, const QString& message, const QString& confirmText,
                  bool destructive, QWidget* parent);

    // Opens the dialog (window-modal, deleted on close) and reports the answer.
    static ConfirmDialog* ask(QWidget* parent, const QString& title, const QString& message,
                              const QString& confirmText, bool destructive,
                              std::function<void(bool)> answer);
};

} // namespace tavrin
