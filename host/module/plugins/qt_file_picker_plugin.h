#pragma once

#include "core/platform/plugins.h"

namespace tavrin {

// File selection through the system's open and save dialogs.
class QtFilePickerPlugin : public FilePickerPlugin {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& filters) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const QString& filters) override;
};

} // namespace tavrin
