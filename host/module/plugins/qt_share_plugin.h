#pragma once

#include "core/platform/plugins.h"

namespace tavrin {

// Desktop sharing: a save-as dialog, then the bytes are written under the chosen name.
class QtSharePlugin : public SharePlugin {
public:
    std::optional<QString> shareFile(QWidget* parent, const QByteArray& bytes, const QString& fileName) override;
};

} // namespace tavrin
