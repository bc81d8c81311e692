#pragma once

#include "core/platform/plugins.h"

namespace tavrin {

// Starts a program without waiting and without a shell: arguments reach it as given.
class QtProcessLauncherPlugin : public ProcessLauncherPlugin {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace tavrin
