/*
 * Pins the exact text that goes into a payment QR code, and checks that product codes can be read
 * back from pictures. The payload tests build their settings in place and compare whole strings,
 * so a change of separator, digit or placeholder shows up. The decoder test goes the full way
 * round: it renders a code, paints it on a larger canvas, encodes that as PNG in memory and
 * decodes the bytes.
 */
#include "core/qr/qr_decoder.h"
#include "core/qr/qr_encoder.h"
#include "features/sales/services/payment_qr_payload.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavrin;

TEST(PaymentPayload, AmountIsTheShortestExactDecimalWithAPoint)
{
    // 0.1 + 0.2 is a different double from 0.3, so its 17 digits are the shortest exact text. 1e-7
    // and 1e21 must be written out without an exponent, and whole numbers keep ".0".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {150, "150.0"},   {99.5, "99.5"},  {135, "135.0"}, {0, "0.0"},
        {0.1 + 0.2, "0.30000000000000004"}, {0.1, "0.1"}, {1234567.89, "1234567.89"},
        {130.05, "130.05"}, {1e-7, "0.0000001"}, {1e21, "1000000000000000000000.0"},
    };
    for (const auto& c : cases) {
        const QString text = shortestDecimal(c.value);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.value;
        // Reading the text back must give the very same double, so there is no tolerance here.
        EXPECT_EQ(std::strtod(text.toLatin1().constData(), nullptr), c.value) << c.text;
    }
}

TEST(PaymentPayload, FormsForConfiguredAndMissingMerchantData)
{
    PaymentSettings withQuery;
    // This data already holds a "?", so the amount is joined with "&"; the other has none and gets
    // "?amount=".
    withQuery.gcashQrData = QStringLiteral("https://pay.example/pay?account=0917");
    withQuery.mayaQrData = QStringLiteral("maya-static-code");
    EXPECT_EQ(paymentQrPayload(QStringLiteral("GCASH"), 150, withQuery),
              QStringLiteral("https://pay.example/pay?account=0917&amount=150.0"));
    EXPECT_EQ(paymentQrPayload(QStringLiteral("MAYA"), 99.5, withQuery),
              QStringLiteral("maya-static-code?amount=99.5"));

    // QR data saved empty: built from the number; a number saved empty stays empty.
    PaymentSettings emptyData;
    emptyData.gcashNumber = QStringLiteral("09990001111");
    EXPECT_EQ(paymentQrPayload(QStringLiteral("GCASH"), 0.1 + 0.2, emptyData),
              QStringLiteral("gcash://pay?account=09990001111&amount=0.30000000000000004"));
    EXPECT_EQ(paymentQrPayload(QStringLiteral("MAYA"), 20, emptyData),
              QStringLiteral("maya://pay?merchant=&amount=20.0"));

    // Settings not loaded yet: the placeholder numbers.
    EXPECT_EQ(paymentQrPayload(QStringLiteral("GCASH"), 135, {}),
              QStringLiteral("gcash://pay?account=09000000000&amount=135.0"));
    // Passing {} differs from a default PaymentSettings, which gave an empty merchant above.
    EXPECT_EQ(paymentQrPayload(QStringLiteral("MAYA"), 135, {}),
              QStringLiteral("maya://pay?merchant=09000000001&amount=135.0"));
    // A method without a QR form gives an empty string, even with QR data configured.
    EXPECT_TRUE(paymentQrPayload(QStringLiteral("CASH"), 135, withQuery).isEmpty());
}

namespace {
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A QR code on a wide white picture, like a webcam frame.
QImage photo(const QString& text, int width, bool mirrored)
{
    // At width 800 the canvas is 800 x 450, and a 225 pixel code is asked for and drawn at (266,
    // 112).
    QImage canvas(width, width * 9 / 16, QImage::Format_RGB32);
    canvas.fill(QColor(0xF2, 0xF2, 0xEE));
    const QImage code = QrEncoder::render(text, canvas.height() / 2);
    QPainter(&canvas).drawImage(QPoint(width / 3, canvas.height() / 4), code);
    return mirrored ? canvas.mirrored(true, false) : canvas;
}
} // namespace

TEST(QrDecoder, ReadsPlainAndMirroredCodesOfLargePictures)
{
    EXPECT_EQ(QrDecoder::decodeImageBytes(png(photo(QStringLiteral("PRD-1001"), 800, false))),
              QStringLiteral("PRD-1001"));
    // 2400 wide is scaled to 960 first; mirrored as webcams deliver it.
    EXPECT_EQ(QrDecoder::decodeImageBytes(png(photo(QStringLiteral("PRD-1002"), 2400, true))),
              QStringLiteral("PRD-1002"));
    EXPECT_EQ(QrDecoder::decodeImageBytes(QByteArray("not an image")), std::nullopt);
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(QrDecoder::decodeImageBytes(png(blank)), std::nullopt);
}
