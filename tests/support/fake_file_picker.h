#pragma once

#include "core/platform/plugins.h"

#include <QString>

#include <optional>

namespace tavrin::test {

// A file picker that answers with a chosen path (or nothing), and remembers being asked.
class FakeFilePicker : public FilePickerPlugin {
public:
    std::optional<QString> answer;
    int asked = 0;
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override
    {
        ++asked;
        return answer;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

} // namespace tavrin::test
