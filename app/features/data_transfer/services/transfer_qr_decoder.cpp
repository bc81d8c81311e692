/*
 * Turns picture bytes or an image into the text of its QR code, returning the first attempt that
 * yields any text.
 */
#include "transfer_qr_decoder.h"

#include "core/qr/qr_decoder.h"

#include <cmath>

namespace tavrin {

namespace {

// An empty result counts as a miss, so the next attempt still runs.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

// For 960 x 540 the side is 378 at (291, 81); a shorter side of 91 rounds to 64 and gives no crop.
QRect TransferQrDecoder::centreSquare(const QSize& size)
{
    // std::lround rounds halves away from zero.
    const int side = int(std::lround(std::min(size.width(), size.height()) * kCentreShare));
    if (side <= kSmallestCrop)
        return {};
    return QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

std::optional<QString> TransferQrDecoder::decodeImage(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    QImage image = picture;
    // Shrinking comes first because the crop is measured on the reduced picture.
    if (image.width() > kMaxWidth)
        image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
    if (const QRect crop = centreSquare(image.size()); !crop.isNull()) {
        if (auto text = nonEmpty(QrDecoder::readQr(image.copy(crop))))
            return text;
    }
    if (auto text = nonEmpty(QrDecoder::readQr(image)))
        return text;
    return nonEmpty(QrDecoder::readQr(image.mirrored(true, false)));
}

std::optional<QString> TransferQrDecoder::decode(const QByteArray& pictureBytes)
{
    QImage image;
    if (pictureBytes.isEmpty() || !image.loadFromData(pictureBytes))
        return std::nullopt;
    return decodeImage(image);
}

} // namespace tavrin
