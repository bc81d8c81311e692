/*
 * Turns text into a grid of dark and light modules with libqrencode and draws that grid with
 * QPainter. encode() builds the QrMatrix, paint() fits it into a rectangle, and the render()
 * overloads do the same onto a new image; the one taking text runs encode() first, so its AppError
 * reaches the caller. No state is kept between calls.
 */
#include "qr_encoder.h"

#include "core/errors.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace tavrin {

bool QrMatrix::isFinder(int x, int y) const
{
    // A symbol of 21 modules gives far = 14: the patterns cover 0 to 6 and 14 to 20. The bottom
    // right corner has none, so it is left out of the test.
    const int far = m_size - 7;
    return (x < 7 && y < 7) || (x >= far && y < 7) || (x < 7 && y >= far);
}

QrMatrix QrEncoder::encode(const QString& text, QrErrorCorrection level)
{
    const QByteArray data = text.toUtf8();
    if (data.isEmpty())
        throw AppError(QStringLiteral("Nothing to encode in the QR code"));
    QRecLevel l = QR_ECLEVEL_L;
    switch (level) {
    case QrErrorCorrection::L: l = QR_ECLEVEL_L; break;
    case QrErrorCorrection::M: l = QR_ECLEVEL_M; break;
    case QrErrorCorrection::Q: l = QR_ECLEVEL_Q; break;
    case QrErrorCorrection::H: l = QR_ECLEVEL_H; break;
    }
    // Byte mode over the exact bytes: case and blanks are kept as typed. Text beyond ASCII is
    // marked as UTF-8 (ECI 26) so that scanners do not guess another code page; plain ASCII
    // stays unmarked, exactly as before.
    const bool ascii = std::all_of(data.cbegin(), data.cend(), [](char c) { return uchar(c) < 0x80; });
    // The library allocates the symbol, so it must be released with QRcode_free. A null pointer
    // after both branches means that encoding failed.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(nullptr, &QRcode_free);
    if (ascii) {
        // Version 0 lets the library pick the smallest symbol that fits. The length is passed
        // along, so a zero byte does not end the text.
        code.reset(QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, l));
    } else {
        std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, l), &QRinput_free);
        constexpr unsigned int kEciUtf8 = 26;
        // The ECI header must come before the bytes it describes. Each append returns 0 on
        // success; a failure leaves `code` null and ends in the exception below.
        if (input && QRinput_appendECIheader(input.get(), kEciUtf8) == 0
            && QRinput_append(input.get(), QR_MODE_8, int(data.size()),
                              reinterpret_cast<const unsigned char*>(data.constData())) == 0)
            code.reset(QRcode_encodeInput(input.get()));
    }
    if (!code)
        throw AppError(QStringLiteral("The text is too long for a QR code"));
    const int n = code->width;
    std::vector<bool> modules(size_t(n) * size_t(n));
    for (int i = 0; i < n * n; ++i)
        modules[size_t(i)] = (code->data[i] & 1) != 0;
    return QrMatrix(n, std::move(modules));
}

void QrEncoder::paint(QPainter& painter, const QRectF& target, const QrMatrix& matrix, const QrStyle& style)
{
    if (matrix.isNull())
        return;
    const qreal side = std::min(target.width(), target.height());
    // A target of 200 by 100 at the origin gives side 100 and a left edge of 50.
    const QRectF square(target.left() + (target.width() - side) / 2,
                        target.top() + (target.height() - side) / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (style.background.alpha() > 0)
        painter.fillRect(square, style.background);
    // The quiet zone is in target units, not modules: side 108 with a zone of 4 leaves 100, so 25
    // modules get cells of 4.
    const qreal inner = side - 2 * style.quietZone;
    const qreal cell = inner / matrix.size();
    const QPointF origin = square.topLeft() + QPointF(style.quietZone, style.quietZone);
    // Runs of dark modules in a row become one rectangle: fewer, seamless shapes.
    for (int y = 0; y < matrix.size(); ++y) {
        int x = 0;
        while (x < matrix.size()) {
            if (!matrix.isDark(x, y)) {
                ++x;
                continue;
            }
            const bool finder = matrix.isFinder(x, y);
            int end = x + 1;
            // A run also ends where the finder area begins or ends, so one rectangle needs one
            // colour. Dark modules at 3, 4 and 5 give end = 6 and a width of three cells.
            while (end < matrix.size() && matrix.isDark(end, y) && matrix.isFinder(end, y) == finder)
                ++end;
            // Slight overlap hides hairline gaps between adjacent rows in viewers.
            painter.fillRect(QRectF(origin.x() + x * cell, origin.y() + y * cell, (end - x) * cell,
                                    cell * 1.02),
                             finder ? style.finderColor : style.moduleColor);
            x = end;
        }
    }
    painter.restore();
}

QImage QrEncoder::render(const QrMatrix& matrix, int sidePx, const QrStyle& style)
{
    QImage image(sidePx, sidePx, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is filled even when the background is
    // transparent.
    image.fill(style.background.alpha() > 0 ? style.background : QColor(Qt::transparent));
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, sidePx, sidePx), matrix, style);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

QImage QrEncoder::render(const QString& text, int sidePx, const QrStyle& style, QrErrorCorrection level)
{
    return render(encode(text, level), sidePx, style);
}

} // namespace tavrin
