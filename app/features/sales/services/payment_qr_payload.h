#pragma once

#include "core/services/payment_settings_service.h"

#include <QString>
#include <optional>

namespace tavrin {

// The shortest decimal text that reads back as exactly `value`, always with a decimal point:
// 150 -> "150.0", 99.5 -> "99.5", 0.1 + 0.2 -> "0.30000000000000004".
QString shortestDecimal(double value);

// The text of the e-wallet QR code shown at checkout for "GCASH" or "MAYA" and the amount to
// pay. `merchant` is what PaymentSettingsService::load() read, or none while it has not been
// loaded. Any other method gives an empty text.
QString paymentQrPayload(const QString& method, double amount, const std::optional<PaymentSettings>& merchant);

// True while the payload for "GCASH" or "MAYA" would still be built on the placeholder
// merchant details (settings never saved, or not loaded yet): such a QR must not be paid.
bool paymentUsesPlaceholders(const QString& method, const std::optional<PaymentSettings>& merchant);

} // namespace tavrin
