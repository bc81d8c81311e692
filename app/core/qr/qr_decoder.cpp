#include "qr_decoder.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <QSysInfo>

#include <vector>

namespace tavrin {

namespace {

std::optional<QString> readWith(const ZXing::ImageView& view, ZXing::Binarizer binarizer)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setCharacterSet("UTF-8");
    hints.setBinarizer(binarizer);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    // text() is returned by value: keep it in a local before converting.
    const std::wstring text = result.text();
    return QString::fromStdWString(text);
}

} // namespace

std::optional<QString> QrDecoder::readQr(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // Opaque ARGB words: alpha 0xFF, then red, green, blue.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    std::vector<quint32> words(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            words[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | (line[x] & 0x00FFFFFFu);
    }
    // A native-endian 32-bit word 0xAARRGGBB lies in memory as B, G, R, A on little-endian
    // machines and as A, R, G, B on big-endian ones.
    const auto format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ZXing::ImageFormat::BGRX
                                                                      : ZXing::ImageFormat::XRGB;
    const ZXing::ImageView view(reinterpret_cast<const uint8_t*>(words.data()), w, h, format);
    if (auto text = readWith(view, ZXing::Binarizer::LocalAverage))
        return text;
    return readWith(view, ZXing::Binarizer::GlobalHistogram);
}

std::optional<QString> QrDecoder::decodePicture(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    QImage image = picture;
    if (image.width() > kMaxDecodeWidth)
        image = image.scaledToWidth(kMaxDecodeWidth, Qt::SmoothTransformation);
    if (auto text = readQr(image))
        return text;
    // Webcams often deliver a mirrored picture.
    return readQr(image.mirrored(true, false));
}

std::optional<QString> QrDecoder::decodeImageBytes(const QByteArray& bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return std::nullopt;
    return decodePicture(image);
}

} // namespace tavrin
