#pragma once

#include <QSize>
#include <QSizeF>

class QByteArray;
class QPainter;
class QPdfDocument;
class QPrinter;

namespace tavrin {

// Prints the pages of a finished PDF as pictures on a painter's device (a printer). A roll page
// can be metres long: its picture is rendered and handed to the device in bands, at a
// resolution lowered for very long pages, so any length prints whole; a page that renders
// blank raises an error and its job is dropped instead of feeding blank paper.
class PdfPagePrinter {
public:
    static constexpr qreal kMaxDpi = 600;          // enough for any thermal or office printer
    static constexpr int kMaxPictureHeight = 60000; // rows of one page's picture
    static constexpr int kBandHeight = 4096;        // rows handed to the device at a time

    struct Plan {
        qreal dpi = 0;
        QSize pictureSize; // pixels
        int bands = 0;
    };

    // The picture for a page of this size, for a device of this resolution.
    static Plan plan(const QSizeF& pagePt, qreal deviceDpi, qreal maxDpi = kMaxDpi,
                     int maxPictureHeight = kMaxPictureHeight, int bandHeight = kBandHeight);

    // Prints every page of the PDF on the chosen printer, each on paper of its own size. Printed
    // to a PDF file (the dialog's "Print to File"), the document itself is written there whole,
    // text and all. Throws AppError when the document cannot be read or printed; a job that
    // fails midway is dropped, never reported as printed.
    static void printPdf(QPrinter& printer, const QByteArray& pdf);

    // Paints page `page` at the painter's origin, scaled for a device of `deviceDpi`.
    // Throws AppError when the page cannot be rendered or comes out blank.
    static Plan paintPage(QPdfDocument& document, int page, QPainter& painter, qreal deviceDpi,
                          qreal maxDpi = kMaxDpi, int maxPictureHeight = kMaxPictureHeight,
                          int bandHeight = kBandHeight);
};

} // namespace tavrin
