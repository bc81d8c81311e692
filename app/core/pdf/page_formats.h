#pragma once

#include "core/platform/plugins.h"

namespace tavrin {

// 1 mm in points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double mmToPt(double mm) { return mm * kPointsPerMm; }

// The page formats of every printed output.
namespace page_formats {
PageFormat roll48mm();      // 136.06 pt wide, grows with content; top 2 mm, bottom 4 mm, sides 1 mm
PageFormat reportA4();      // 595.28 x 841.89 pt, 32 pt margins
PageFormat previewA4();     // A4 with 10 mm margins
PageFormat catalogueA4();   // 24 pt margins
PageFormat catalogueLetter(); // 612 x 792 pt, 24 pt margins
PageFormat roll80mm();      // 226.77 pt wide, grows with content; 4 mm margins
} // namespace page_formats

} // namespace tavrin
