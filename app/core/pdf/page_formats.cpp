/*
 * Describes each paper as a name, a size in points, margins and a roll flag. Rolls carry a height
 * of 0, which the document builder replaces with the height of the content plus the margins.
 */
#include "page_formats.h"

namespace tavrin::page_formats {

namespace {
// 210 x 297 mm in points, rounded to two decimals.
constexpr double kA4W = 595.28, kA4H = 841.89;

PageFormat make(const char* name, double w, double h, QMarginsF margins, bool roll)
{
    return PageFormat{QString::fromLatin1(name), QSizeF(w, h), margins, roll};
}
} // namespace

PageFormat roll48mm()
{
    return make("Roll 48 mm", mmToPt(48), 0, QMarginsF(mmToPt(1), mmToPt(2), mmToPt(1), mmToPt(4)), true);
}

PageFormat reportA4() { return make("Report A4", kA4W, kA4H, QMarginsF(32, 32, 32, 32), false); }

PageFormat previewA4()
{
    const double m = mmToPt(10);
    return make("Preview A4", kA4W, kA4H, QMarginsF(m, m, m, m), false);
}

PageFormat catalogueA4() { return make("A4", kA4W, kA4H, QMarginsF(24, 24, 24, 24), false); }

// 8.5 x 11 inches at 72 points each.
PageFormat catalogueLetter() { return make("Letter", 612, 792, QMarginsF(24, 24, 24, 24), false); }

PageFormat roll80mm()
{
    const double m = mmToPt(4);
    return make("80mm", mmToPt(80), 0, QMarginsF(m, m, m, m), true);
}

} // namespace tavrin::page_formats
