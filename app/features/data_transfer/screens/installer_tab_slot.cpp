#include "installer_tab_slot.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

// Installer sharing is not part of this build yet: the tab keeps its place with a short note.
// Replace the body with the installer tab widget when it exists.
QWidget* createInstallerTab(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("installerTabPlaceholder"));
    auto* layout = new QVBoxLayout(page);
    auto* note = new QLabel(QStringLiteral("Installer sharing is not available in this version."), page);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    return page;
}

} // namespace tavrin
