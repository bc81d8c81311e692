/*
 * Shows or hides an error row along with its text: an empty message takes the same path as
 * clear(), so an empty box is never left showing.
 */
#include "error_box.h"

#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tavrin {

ErrorBox::ErrorBox(QWidget* parent) : QFrame(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("errorBox"));
    // Styled by role, not by name: a form with two boxes renames one of them.
    KervoTheme::setRole(this, QStringLiteral("errorBox"));
    m_text->setObjectName(QStringLiteral("errorMessage"));
    m_icon->setPixmap(kervoIconPixmap(KervoIcon::Error, kervoColor(KervoColors::errorText), 20));
    m_icon->setFixedSize(20, 20);
    m_text->setWordWrap(true);
    // Lets the user select the message with the mouse and copy it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setTextFormat(Qt::PlainText);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    // An explicit hide keeps the box hidden when its parent is shown.
    hide();
}

void ErrorBox::setMessage(const QString& text)
{
    if (text.isEmpty()) {
        clear();
        return;
    }
    m_text->setText(text);
    show();
}

void ErrorBox::clear()
{
    // hasMessage() reads the text, not the visibility, so hiding alone would still report an
    // error.
    m_text->clear();
    hide();
}

QString ErrorBox::message() const { return m_text->text(); }

} // namespace tavrin
