#include "section_title_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

SectionTitlePage::SectionTitlePage(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#sectionPage { background: #F0F4F9; }"
                                 "QLabel#sectionTitle { font-size: 24px; font-weight: 700;"
                                 " color: #1F1F1F; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("sectionTitle"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addStretch();
}

} // namespace tavrin
