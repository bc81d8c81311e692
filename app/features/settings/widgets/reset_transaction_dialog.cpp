/*
 * Builds a confirmation that can be accepted only by typing a fixed word, and hands the outcome to
 * a callback. The button and the Enter key both go through matches before they accept, while
 * Cancel rejects. The dialog deletes nothing itself: ask reports true or false, and the caller
 * acts on it.
 */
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

ResetTransactionDialog::ResetTransactionDialog(QWidget* parent)
    : KervoDialog({.title = kTitle,
                   .icon = KervoIcon::Error,
                   .iconColor = KervoColors::danger,
                   .tileColor = KervoColors::errorBackground,
                   .tileSize = 42,
                   .closable = false},
                  {.header = {24, 22, 24, 0}, .headerSpacing = 12, .body = {24, 12, 24, 0}, .footer = {24, 12, 24, 20},
                   .footerSpacing = 12},
                  parent)
{
    setObjectName(QStringLiteral("resetTransactionDialog"));
    setModal(true);
    setFixedWidth(480);
    titleLabel()->setObjectName(QStringLiteral("resetTitle"));
    QVBoxLayout* root = body();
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
    auto* cancel = addAction(kCancel, QStringLiteral("resetCancelButton"), ActionRole::Outlined);
    m_confirm = addAction(kConfirm, QStringLiteral("resetConfirmButton"), ActionRole::Danger);
    // The field starts empty, which does not match, and no textChanged has fired yet to set this
    // state.
    m_confirm->setEnabled(false);

    // Checked again at each edit, so the button also turns off when a correct word is changed: "
    // reset " enables it, "resets" does not.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& t) { m_confirm->setEnabled(matches(t)); });
    // Enter in the field does not pass through the button, so its disabled state is no guard here
    // and the text is tested again.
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

// Returns at once, because open does not wait; the answer comes later through the callback. The
// returned pointer is good only until the dialog closes and is deleted.
ResetTransactionDialog* ResetTransactionDialog::ask(QWidget* parent, std::function<void(bool)> answer)
{
    auto* dialog = new ResetTransactionDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted for accepting and rejecting alike, so a dismissed dialog answers false.
    // An empty callback is skipped, since calling one would throw.
    connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
        if (answer)
            answer(result == QDialog::Accepted);
    });
    dialog->open();
    return dialog;
}

} // namespace tavrin
