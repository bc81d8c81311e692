#pragma once

class QWidget;

namespace tavrin {

// The fourth tab of the data-transfer screen ("App Installer & Update"). The installer feature
// provides it here; the screen only places it.
QWidget* createInstallerTab(QWidget* parent);

} // namespace tavrin
