/*
 * Builds the installer tab behind a plain QWidget pointer, keeping AppInstallerTab out of the
 * screen.
 */
#include "installer_tab_slot.h"

#include "features/data_transfer/widgets/app_installer_tab.h"

namespace tavrin {

QWidget* createInstallerTab(QWidget* parent)
{
    return new AppInstallerTab(parent);
}

} // namespace tavrin
