/*
 * Builds the text inside an e-wallet checkout QR and tells whether it would still rest on the
 * default merchant details. Both payment functions pick the wallet the same way and let non-empty
 * QR data win over the account number, so a change to that precedence in one must be made in the
 * other. No state is kept between calls.
 */
#include "payment_qr_payload.h"

#include "core/services/payment_settings_service.h"
#include "features/sales/models/sale.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tavrin {

QString shortestDecimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    // Fixed notation with the fewest digits that still round-trip to the same double.
    char buffer[512];
    // to_chars ignores the locale, so the separator is a point everywhere; 512 bytes cover even
    // the 309 digits of the largest double.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                         std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(value, 'g', 17);
    // to_chars writes no terminating zero, so the length comes from end. 150 arrives as "150" and
    // gains ".0" below.
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString paymentQrPayload(const QString& method, double amount, const std::optional<PaymentSettings>& merchant)
{
    const bool gcash = method == PaymentMethod::kGcash;
    if (!gcash && method != PaymentMethod::kMaya)
        return {};
    const QString a = shortestDecimal(amount);

    const QString qrData = merchant ? (gcash ? merchant->gcashQrData : merchant->mayaQrData) : QString();
    if (!qrData.isEmpty()) {
        // Data that already has a query is extended: "x?id=7" with 99.5 becomes
        // "x?id=7&amount=99.5", while "x" becomes "x?amount=99.5".
        const QString joiner = qrData.contains(QLatin1Char('?')) ? QStringLiteral("&amount=")
                                                                 : QStringLiteral("?amount=");
        return qrData + joiner + a;
    }

    // Settings not loaded yet: the placeholder; a number saved empty stays empty.
    const QString number = merchant ? (gcash ? merchant->gcashNumber : merchant->mayaNumber)
                                    : (gcash ? PaymentSettingsService::kDefaultGcashNumber
                                             : PaymentSettingsService::kDefaultMayaNumber);
    return (gcash ? QStringLiteral("gcash://pay?account=") : QStringLiteral("maya://pay?merchant="))
        + number + QStringLiteral("&amount=") + a;
}

bool paymentUsesPlaceholders(const QString& method, const std::optional<PaymentSettings>& merchant)
{
    const bool gcash = method == PaymentMethod::kGcash;
    if (!gcash && method != PaymentMethod::kMaya)
        return false;
    if (!merchant)
        return true;
    const QString qrData = gcash ? merchant->gcashQrData : merchant->mayaQrData;
    // The number is not looked at here, because the payload ignores it too when QR data exists.
    if (!qrData.isEmpty())
        return qrData == (gcash ? PaymentSettingsService::defaultGcashQrData()
                                : PaymentSettingsService::defaultMayaQrData());
    return (gcash ? merchant->gcashNumber : merchant->mayaNumber)
        == (gcash ? PaymentSettingsService::kDefaultGcashNumber : PaymentSettingsService::kDefaultMayaNumber);
}

} // namespace tavrin
