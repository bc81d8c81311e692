/*
 * Looks up a picture by image, pixel rectangle and stored size, and on a miss encodes it and
 * writes it as an image object. The pixels pass through cropping, scaling and splitting into
 * colour and alpha before the streams go to the file writer. The list of uses and the resource
 * text grow together, so a returned name has its entry in resources(). Both must be cleared before
 * another document, as they hold object ids of the file they were written to.
 */
#include "core/pdf/pdf_images.h"

#include "core/pdf/pdf_file_writer.h"

#include <QImage>

#include <cmath>

namespace tavrin::pdf {

namespace {

// Pictures are kept at no more than this many pixels per inch of the page: enough for any
// printer a shop has, and a large logo does not make every document megabytes.
constexpr double kImageDpi = 300.0;

} // namespace

void PdfImages::clear()
{
    m_uses.clear();
    m_resources.clear();
}

QByteArray PdfImages::nameFor(PdfFileWriter& file, const QImage& image, const QRectF& source,
                              const QSizeF& pointsSize)
{
    const QRect rect = source.toAlignedRect().intersected(image.rect());
    // Not more pixels than the printed size needs.
    const QSize most(std::max(1, int(std::ceil(pointsSize.width() / 72.0 * kImageDpi))),
                     std::max(1, int(std::ceil(pointsSize.height() / 72.0 * kImageDpi))));
    // Each axis is capped by itself, without keeping the ratio. A picture printed 144 points wide
    // keeps at most 144 / 72 * 300 = 600 pixels across; a smaller one is never enlarged.
    QSize size = rect.size();
    if (size.width() > most.width() || size.height() > most.height())
        size = size.boundedTo(most);
    for (const Use& use : m_uses)
        if (use.key == image.cacheKey() && use.source == rect && use.size == size)
            return use.name;

    QImage picture = rect == image.rect() ? image : image.copy(rect);
    if (picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // ARGB32 holds colours not multiplied by alpha, as a soft mask expects them, and both formats
    // let a scan line be read as QRgb.
    picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    QByteArray pixels(qsizetype(w) * h * 3, Qt::Uninitialized);
    QByteArray alpha;
    bool translucent = false, gray = true;
    if (picture.hasAlphaChannel())
        alpha.resize(qsizetype(w) * h);
    char* c = pixels.data();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            *c++ = char(qRed(p));
            *c++ = char(qGreen(p));
            *c++ = char(qBlue(p));
            gray = gray && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            if (!alpha.isEmpty()) {
                alpha[qsizetype(y) * w + x] = char(qAlpha(p));
                translucent = translucent || qAlpha(p) != 255;
            }
        }
    }
    // Packing in place works because the read index i * 3 is never behind the write index i.
    if (gray) {
        // One channel is a third of the bytes (logos and codes are often black and white).
        for (qsizetype i = 0, n = qsizetype(w) * h; i < n; ++i)
            pixels[i] = pixels[i * 3];
        pixels.truncate(qsizetype(w) * h);
    }
    QByteArray dict("/Type/XObject/Subtype/Image/Width ");
    appendInt(dict, w);
    dict.append("/Height ");
    appendInt(dict, h);
    dict.append("/BitsPerComponent 8/Interpolate true");
    // The mask stream is written whole before the picture's own object starts; an alpha channel
    // that is 255 throughout is dropped.
    if (translucent) {
        const int mask = file.reserve();
        QByteArray maskDict("/Type/XObject/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8/Width ");
        appendInt(maskDict, w);
        maskDict.append("/Height ");
        appendInt(maskDict, h);
        file.writeStream(mask, alpha, maskDict);
        dict.append("/SMask ");
        appendInt(dict, mask);
        dict.append(" 0 R");
    }
    dict.append(gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB");
    const int id = file.reserve();
    file.writeStream(id, pixels, dict);
    const QByteArray name = "Im" + QByteArray::number(m_uses.size() + 1);
    m_uses.push_back(Use{image.cacheKey(), rect, size, name});
    m_resources.append('/' + name + ' ');
    appendInt(m_resources, id);
    m_resources.append(" 0 R");
    return name;
}

} // namespace tavrin::pdf
