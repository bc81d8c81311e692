#pragma once

#include "core/platform/app_version.h"
#include "features/data_transfer/models/installer_manifest.h"

#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;

namespace tavrin {

// "Install Offline Update": what an incoming installer is and where from, before anything is
// downloaded. Shown without blocking; `confirmed` runs on "Download & Install" only.
class InstallConfirmDialog {
public:
    static inline const QString kTitle = QStringLiteral("Install Offline Update");
    static inline const QString kCurrentVersion = QStringLiteral("Current Version");
    static inline const QString kIncomingVersion = QStringLiteral("Incoming Version");
    static inline const QString kInstallerFile = QStringLiteral("Installer File");
    static inline const QString kSize = QStringLiteral("Size");
    static inline const QString kFrom = QStringLiteral("From");
    static inline const QString kNote = QStringLiteral(
        "The installer will be downloaded, verified with SHA-256, and launched. Your local database will remain intact.");
    static inline const QString kInstall = QStringLiteral("Download && Install"); // "&&" shows one "&"

    static void ask(QWidget* parent, const AppVersion& current, const InstallerManifest& manifest,
                    std::function<void()> confirmed);
};

// Small pieces the installer tab is built from.
namespace installer_parts {

// A word-wrapped plain-text label in a dialog role; a "title" gets the card title's font.
QLabel* textLabel(const QString& text, const QString& role, const QString& name, QWidget* parent);

// An installer chip: as wide as its whole text where there is room, else its text ends in "..."
// within the width it is given. Measured in the bold of its own font, as the chosen chip draws.
class ElidingChip : public QPushButton {
public:
    ElidingChip(const QString& full, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The icon and padding around the text, from a size hint made for the current text.
    int chrome(int hintWidth) const;
    QFontMetrics bold() const;
    QString m_full;
};

} // namespace installer_parts

} // namespace tavrin
