#pragma once

#include "core/widgets/kervo_dialog.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

// A small modal question with a cancel and a confirm button (objectNames "confirmDialog",
// "confirmTitle", "confirmText", "confirmCancelButton", "confirmAcceptButton"). Answers true
// only through the confirm button; Esc, the cancel button and closing answer false.
class ConfirmDialog : public KervoDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString text;
        QString cancelText = QStringLiteral("Cancel");
        QString confirmText = QStringLiteral("OK");
        bool destructive = false; // confirm button in the danger colour
    };

    ConfirmDialog(const Options& options, QWidget* parent = nullptr);

    // Opens the dialog window-modal and calls `answer` once with the answer; deletes itself.
    static ConfirmDialog* ask(QWidget* parent, const Options& options, std::function<void(bool)> answer);

    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace tavrin
