#include "pdf_page_printer.h"

#include "core/theme/palette/kervo_colors.h"

#include "core/errors.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

const QString kNotRendered = QStringLiteral("The page could not be rendered for printing");
const QString kBlankPage = QStringLiteral("The page came out blank and was not printed");
const QString kUnreadable = QStringLiteral("The document could not be read for printing");
const QString kNotStarted = QStringLiteral("The printer could not be started");
const QString kNotWritten = QStringLiteral("The file %1 could not be written: %2");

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

void PdfPagePrinter::printPdf(QPrinter& printer, const QByteArray& bytes)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        && printer.printRange() == QPrinter::AllPages) {
        QSaveFile file(printer.outputFileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw AppError(kNotWritten.arg(printer.outputFileName(), file.errorString()));
        return;
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        throw AppError(kUnreadable);
    QPainter painter;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF pt = document.pagePointSize(i);
        // Each page on paper of its own size (a roll page is as long as its content).
        printer.setPageLayout(QPageLayout(QPageSize(pt, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        if (i == 0) {
            if (!painter.begin(&printer))
                throw AppError(kNotStarted);
        } else {
            printer.newPage();
        }
        try {
            paintPage(document, i, painter, printer.resolution());
        } catch (...) {
            // Nothing half-printed is reported as printed: the job is dropped.
            printer.abort();
            painter.end();
            throw;
        }
    }
    painter.end();
}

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
    // Device units per picture row.
    const qreal scale = deviceDpi / p.dpi;
    const int width = p.pictureSize.width();
    bool inked = false;
    // Each band is rendered on its own: in one picture taller than 32,767 rows the renderer
    // leaves out everything but plain filled shapes below that row (a roll menu kept only its
    // QR codes).
    for (int top = 0; top < p.pictureSize.height(); top += bandHeight) {
        const int rows = std::min(bandHeight, p.pictureSize.height() - top);
        QPdfDocumentRenderOptions options;
        options.setScaledSize(p.pictureSize);
        options.setScaledClipRect(QRect(0, top, width, rows));
        QImage band = document.render(page, QSize(width, rows), options);
        if (band.isNull() || band.size() != QSize(width, rows))
            throw AppError(kNotRendered);
        inked = inked || !isBlank(band);
        {
            // Unpainted parts of a page are transparent: put them on white paper.
            QPainter white(&band);
            white.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            white.fillRect(band.rect(), kervoColor(KervoColors::paper));
        }
        painter.drawImage(QRectF(0, top * scale, width * scale, rows * scale), band);
    }
    // The caller drops the job: no blank paper is fed.
    if (!inked)
        throw AppError(kBlankPage);
    return p;
}

} // namespace tavrin
