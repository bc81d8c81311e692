/*
 * Builds a plain page from a title: one label at the top, with the stretch below it taking the
 * spare height.
 */
#include "section_title_page.h"

#include "core/theme/kervo_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

SectionTitlePage::SectionTitlePage(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionPage"));
    // Without this attribute a QWidget subclass does not paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("sectionPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("sectionTitle"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addStretch();
}

} // namespace tavrin
