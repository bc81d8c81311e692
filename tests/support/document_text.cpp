/*
 * Reads PDFs and images back so that tests can check their content. Each PDF function loads the
 * bytes afresh into its own LoadedPdf and drops it on return, so calls share no state. The image
 * from pdfPageImage can go on to decodeQrCodes, and the text from pdfText to inOrder.
 */
#include "document_text.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

#include <ZXing/ReadBarcode.h>

namespace tavrin::test {

::testing::AssertionResult inOrder(const QString& text, const QStringList& needles)
{
    // Only the text is simplified, so a needle holding a line break or a double space never
    // matches.
    const QString hay = text.simplified();
    qsizetype at = 0;
    for (const QString& n : needles) {
        const qsizetype i = hay.indexOf(n, at);
        if (i < 0)
            return ::testing::AssertionFailure() << "missing or out of order: " << n.toStdString()
                                                 << "\nin: " << hay.toStdString();
        // The search resumes behind the match, so a needle listed twice must occur twice.
        at = i + n.size();
    }
    return ::testing::AssertionSuccess();
}

namespace {
// Member order matters: doc reads from buffer and buffer from bytes, so they are destroyed in the
// reverse order.
struct LoadedPdf {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument doc;
    explicit LoadedPdf(const QByteArray& b) : bytes(b), buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        doc.load(&buffer);
    }
};
} // namespace

int pdfPageCount(const QByteArray& pdf)
{
    LoadedPdf l(pdf);
    return l.doc.pageCount();
}

QString pdfText(const QByteArray& pdf, int page)
{
    LoadedPdf l(pdf);
    if (page >= 0)
        return l.doc.getAllText(page).text();
    QStringList parts;
    for (int i = 0; i < l.doc.pageCount(); ++i)
        parts << l.doc.getAllText(i).text();
    return parts.join(QStringLiteral("\n"));
}

QSizeF pdfPageSize(const QByteArray& pdf, int page)
{
    LoadedPdf l(pdf);
    return l.doc.pagePointSize(page);
}

QImage pdfPageImage(const QByteArray& pdf, int page, qreal scale)
{
    LoadedPdf l(pdf);
    const QSizeF pt = l.doc.pagePointSize(page);
    QImage img = l.doc.render(page, (pt * scale).toSize());
    QImage paper(img.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, img);
    p.end();
    return paper;
}

QStringList decodeQrCodes(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view points into gray without copying, and the row stride is passed because QImage pads
    // rows to four bytes: width 101 takes 104.
    ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                          int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QStringList out;
    for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::wstring text = result.text();
        out << QString::fromStdWString(text);
    }
    return out;
}

} // namespace tavrin::test
