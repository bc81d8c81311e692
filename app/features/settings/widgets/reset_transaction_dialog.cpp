#include "reset_transaction_dialog.h"

#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

ResetTransactionDialog::ResetTransactionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("resetTransactionDialog"));
    setWindowTitle(kTitle);
    setModal(true);
    setStyleSheet(DialogParts::styleSheet());
    setFixedWidth(480);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 22, 24, 20);
    root->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(DialogParts::iconTile(KervoIcon::Error, kervoColor(KervoColors::danger),
                                          kervoColor(KervoColors::errorBackground), 42, this));
    auto* title = DialogParts::label(kTitle, QStringLiteral("title"), this);
    title->setObjectName(QStringLiteral("resetTitle"));
    title->setWordWrap(true);
    head->addWidget(title, 1);
    root->addLayout(head);
    auto* intro = DialogParts::label(kIntro, QString(), this);
    intro->setWordWrap(true);
    root->addWidget(intro);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("resetDeletedBox"));
    KervoTheme::setRole(box, QStringLiteral("warningBox"));
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(14, 10, 14, 10);
    bv->setSpacing(4);
    auto* boxTitle = new QLabel(kBoxTitle, box);
    QFont bold = boxTitle->font();
    bold.setBold(true);
    boxTitle->setFont(bold);
    bv->addWidget(boxTitle);
    for (const QString& line : {kLineSales, kLineLogs, kLineShifts, kLineQueue})
        bv->addWidget(new QLabel(line, box));
    root->addWidget(box);
    auto* preserved = DialogParts::label(kPreserved, QStringLiteral("caption"), this);
    preserved->setWordWrap(true);
    root->addWidget(preserved);
    root->addWidget(DialogParts::label(kTypePrompt, QStringLiteral("section"), this));
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("resetConfirmInput"));
    m_input->setPlaceholderText(kWord);
    root->addWidget(m_input);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(kCancel, this);
    cancel->setObjectName(QStringLiteral("resetCancelButton"));
    cancel->setProperty("dialogRole", QStringLiteral("outlined"));
    cancel->setAutoDefault(false);
    m_confirm = new QPushButton(kConfirm, this);
    m_confirm->setObjectName(QStringLiteral("resetConfirmButton"));
    m_confirm->setProperty("dialogRole", QStringLiteral("danger"));
    m_confirm->setAutoDefault(false);
    m_confirm->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    root->addLayout(buttons);

    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& t) { m_confirm->setEnabled(matches(t)); });
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        if (matches(m_input->text()))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (matches(m_input->text()))
            accept();
    });
    m_input->setFocus();
}

ResetTransactionDialog* ResetTransactionDialog::ask(QWidget* parent, std::function<void(bool)> answer)
{
    auto* dialog = new ResetTransactionDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
        if (answer)
            answer(result == QDialog::Accepted);
    });
    dialog->open();
    return dialog;
}

} // namespace tavrin
