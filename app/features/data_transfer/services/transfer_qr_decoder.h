#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tavrin {

// Reads the QR code a sending device shows from one camera still. Pure, safe on any thread.
// Order of attempts: the central square (where the user aims), the whole picture, the picture
// mirrored left to right; each with the hybrid and then the global-histogram binariser.
class TransferQrDecoder {
public:
    static constexpr int kMaxWidth = 960;
    static constexpr double kCentreShare = 0.7;
    static constexpr int kSmallestCrop = 64; // the crop is tried only when its side is above this

    static std::optional<QString> decode(const QByteArray& pictureBytes);
    static std::optional<QString> decodeImage(const QImage& picture);
    // The central square tried first, or a null rect when the picture is too small for one.
    static QRect centreSquare(const QSize& size);
};

} // namespace tavrin
