#include "pdf_page_printer.h"

#include "core/theme/palette/kervo_colors.h"

#include "core/errors.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

const QString kNotRendered = QStringLiteral("The page could not be rendered for printing");
const QString kBlankPage = QStringLiteral("The page came out blank and was not printed");

// True when nothing at all was painted (every pixel still transparent).
bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return false;
    }
    return true;
}

} // namespace

PdfPagePrinter::Plan PdfPagePrinter::plan(const QSizeF& pagePt, qreal deviceDpi, qreal maxDpi,
                                          int maxPictureHeight, int bandHeight)
{
    Plan p;
    if (pagePt.isEmpty())
        return p;
    // The device's own resolution, but no more than needed, and lower for a page so long that
    // its picture would not fit: a long roll prints a little softer instead of not at all.
    p.dpi = std::min(deviceDpi, maxDpi);
    p.dpi = std::min(p.dpi, maxPictureHeight * 72.0 / pagePt.height());
    p.pictureSize = QSize(std::max(1, int(std::ceil(pagePt.width() * p.dpi / 72.0))),
                          std::max(1, int(std::ceil(pagePt.height() * p.dpi / 72.0))));
    p.bands = (p.pictureSize.height() + bandHeight - 1) / std::max(1, bandHeight);
    return p;
}

PdfPagePrinter::Plan PdfPagePrinter::paintPage(QPdfDocument& document, int page, QPainter& painter,
                                               qreal deviceDpi, qreal maxDpi, int maxPictureHeight,
                                               int bandHeight)
{
    const QSizeF pt = document.pagePointSize(page);
    const Plan p = plan(pt, deviceDpi, maxDpi, maxPictureHeight, bandHeight);
    if (p.bands == 0)
        throw AppError(kNotRendered);
    QImage image = document.render(page, p.pictureSize);
    if (image.isNull() || image.size() != p.pictureSize)
        throw AppError(kNotRendered);
    if (isBlank(image))
        throw AppError(kBlankPage);
    {
        // Unpainted parts of a page are transparent: put them on white paper.
        QPainter white(&image);
        white.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        white.fillRect(image.rect(), kervoColor(KervoColors::paper));
    }
    // Device units per picture row.
    const qreal scale = deviceDpi / p.dpi;
    for (int top = 0; top < image.height(); top += bandHeight) {
        const int rows = std::min(bandHeight, image.height() - top);
        const QRectF target(0, top * scale, image.width() * scale, rows * scale);
        painter.drawImage(target, image, QRect(0, top, image.width(), rows));
    }
    return p;
}

} // namespace tavrin
