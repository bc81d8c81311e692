/*
 * Puts a two-button question on the KervoDialog frame; ask() allocates it, connects finished
 * before opening, and turns the result code into a bool for the callback.
 */
#include "confirm_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

ConfirmDialog::ConfirmDialog(const Options& options, QWidget* parent) : KervoDialog({.title = options.title}, parent)
{
    // An 800-wide window gives the full 420; a 400-wide one gives 400 - 2 * 16 = 368.
    setWidthLimit(420);
    setObjectName(QStringLiteral("confirmDialog"));
    titleLabel()->setObjectName(QStringLiteral("confirmTitle"));
    auto* text = new QLabel(options.text);
    text->setObjectName(QStringLiteral("confirmText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    body()->addWidget(text);
    // Added before confirm, so it sits to its left in the footer.
    m_cancel = addAction(options.cancelText, QStringLiteral("confirmCancelButton"), ActionRole::Outlined);
    m_confirm = addAction(options.confirmText, QStringLiteral("confirmAcceptButton"),
                          options.destructive ? ActionRole::Danger : ActionRole::Primary);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const Options& options, std::function<void(bool)> answer)
{
    auto* dialog = new ConfirmDialog(options, parent);
    // The returned pointer dangles once the dialog has closed, so callers must not keep it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
        // Calling an empty std::function would throw, so a missing callback is skipped.
        if (answer)
            answer(result == QDialog::Accepted);
    });
    dialog->open();
    return dialog;
}

} // namespace tavrin
