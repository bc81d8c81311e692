#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tavrin {

// Reads QR codes from camera pictures. Pure functions, safe on any thread.
class QrDecoder {
public:
    // Pictures wider than this are scaled down before decoding.
    static constexpr int kMaxDecodeWidth = 960;

    // Decodes encoded image bytes (PNG, JPEG ...): scaled to at most 960 wide, read as is and,
    // failing that, mirrored left to right. Undecodable bytes or no code give nullopt.
    static std::optional<QString> decodeImageBytes(const QByteArray& bytes);
    // The same for an image already in memory.
    static std::optional<QString> decodePicture(const QImage& image);
    // One attempt on the image as given: hybrid binariser, then global histogram.
    static std::optional<QString> readQr(const QImage& image);
};

} // namespace tavrin
