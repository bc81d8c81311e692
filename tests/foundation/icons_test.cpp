#include "core/theme/kervo_icons.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

using namespace tavrin;

// Every icon draws something of its own: a value added to the list but not to a drawing group
// would come out blank, and a copy-pasted drawing would look like another icon.
TEST(Icons, EveryIconIsDrawnAndNoneLooksLikeAnother)
{
    QSet<QByteArray> seen;
    for (int i = int(KervoIcon::Error); i <= int(KervoIcon::SystemUpdate); ++i) {
        const QImage image = kervoIconPixmap(KervoIcon(i), QColor(0, 0, 0), 24).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 12) << "icon " << i << " is blank";
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        EXPECT_FALSE(seen.contains(bytes)) << "icon " << i << " looks like an earlier one";
        seen.insert(bytes);
    }
}
