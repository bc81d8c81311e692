#include "confirm_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

ConfirmDialog::ConfirmDialog(const QString& title, const QString& message, const QString& confirmText,
                             bool destructive, QWidget* parent)
    : TitledDialog(title, 420, parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("confirmMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    bodyLayout()->addWidget(text);
    auto* cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    auto* confirm = addAction(confirmText, QStringLiteral("confirmButton"),
                              destructive ? ActionRole::Danger : ActionRole::Primary);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& message,
                                  const QString& confirmText, bool destructive,
                                  std::function<void(bool)> answer)
{
    auto* dialog = new ConfirmDialog(title, message, confirmText, destructive, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
        if (answer)
            answer(result == QDialog::Accepted);
    });
    dialog->open();
    return dialog;
}

} // namespace tavrin
