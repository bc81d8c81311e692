#pragma once

#include <functional>

class QWidget;

namespace tavrin {

// What the shift gate shows of other features. The shell installs it (FeatureHooks).
struct ShiftsHooks {
    // The banner that warns of a failed or missing backup; empty: no banner.
    static inline std::function<QWidget*(QWidget* parent)> backupBanner;
};

} // namespace tavrin
