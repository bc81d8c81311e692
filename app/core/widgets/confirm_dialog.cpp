#include "confirm_dialog.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
QString buttonText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
} // namespace

ConfirmDialog::ConfirmDialog(const Options& options, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(options.title);
    setModal(true);
    setStyleSheet(DialogParts::styleSheet());
    setMinimumWidth(380);
    setMaximumWidth(520);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 22, 24, 20);
    root->setSpacing(12);
    auto* title = DialogParts::label(options.title, QStringLiteral("title"), this);
    title->setObjectName(QStringLiteral("confirmTitle"));
    title->setWordWrap(true);
    root->addWidget(title);
    auto* text = DialogParts::label(options.text, QString(), this);
    text->setObjectName(QStringLiteral("confirmText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setVisible(!options.text.isEmpty());
    root->addWidget(text);
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    root->addLayout(m_body);
    root->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(buttonText(options.cancelText), this);
    m_cancel->setObjectName(QStringLiteral("confirmCancelButton"));
    m_cancel->setProperty("dialogRole", QStringLiteral("outlined"));
    m_cancel->setAutoDefault(false);
    m_confirm = new QPushButton(buttonText(options.confirmText), this);
    m_confirm->setObjectName(QStringLiteral("confirmAcceptButton"));
    m_confirm->setAutoDefault(false);
    if (options.destructive)
        m_confirm->setProperty("dialogRole", QStringLiteral("danger"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    root->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const Options& options, std::function<void(bool)> answer)
{
    auto* dialog = new ConfirmDialog(options, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
        if (answer)
            answer(result == QDialog::Accepted);
    });
    dialog->open();
    return dialog;
}

} // namespace tavrin
