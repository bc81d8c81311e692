#include "kervo_dialog.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrin {

KervoDialog::KervoDialog(QWidget* parent) : QDialog(parent)
{
    KervoTheme::setRole(this, QStringLiteral("dialog"));
}

KervoDialog::KervoDialog(const Header& head, QWidget* parent) : KervoDialog(parent)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 22, 24, 22);
    root->setSpacing(12);
    root->addLayout(header(head, this, this, &m_title, &m_subtitle));

    m_error = new ErrorBox(this);
    root->addWidget(m_error);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dialogBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    m_footer = new QHBoxLayout();
    m_footer->setSpacing(10);
    root->addLayout(m_footer);
}

QHBoxLayout* KervoDialog::header(const Header& head, QDialog* dialog, QWidget* parent, QLabel** title,
                                 QLabel** subtitle)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(DialogParts::iconTile(head.icon, kervoColor(head.iconColor), kervoColor(head.tileColor), 46,
                                         parent));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* titleLabel = DialogParts::label(head.title, QStringLiteral("title"), parent);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titles->addWidget(titleLabel);
    QLabel* subtitleLabel = nullptr;
    if (!head.subtitle.isEmpty()) {
        // A long subtitle (a cashier's name) ends in an ellipsis, whole in the tooltip.
        subtitleLabel = new ElidedLabel(head.subtitle, parent);
        subtitleLabel->setProperty("dialogRole", QStringLiteral("caption"));
        subtitleLabel->setObjectName(QStringLiteral("subtitleLabel"));
        subtitleLabel->setTextFormat(Qt::PlainText);
        titles->addWidget(subtitleLabel);
    }
    row->addLayout(titles, 1);
    if (head.closable) {
        QPushButton* close = DialogParts::closeButton(parent);
        QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(close, 0, Qt::AlignTop);
    }
    if (title)
        *title = titleLabel;
    if (subtitle)
        *subtitle = subtitleLabel;
    return row;
}

void KervoDialog::showError(const QString& message)
{
    if (message.isEmpty())
        m_error->clear();
    else
        m_error->setMessage(message);
}

QString KervoDialog::errorMessage() const
{
    return m_error ? m_error->message() : QString();
}

} // namespace tavrin
