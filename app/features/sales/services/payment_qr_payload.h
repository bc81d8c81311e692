#pragma once

#include "core/database/row.h"

#include <QString>

namespace tavrin {

// The shortest decimal text that reads back as exactly `value`, always with a decimal point:
// 150 -> "150.0", 99.5 -> "99.5", 0.1 + 0.2 -> "0.30000000000000004".
QString shortestDecimal(double value);

// The text of the e-wallet QR code shown at checkout for "GCASH" or "MAYA" and the amount to
// pay. `merchant` is the map of PaymentSettingsService::loadSettings, or empty while it has not
// been loaded. Any other method gives an empty text.
QString paymentQrPayload(const QString& method, double amount, const OrderedMap& merchant);

// True while the payload for "GCASH" or "MAYA" would still be built on the placeholder
// merchant details (settings never saved, or not loaded yet): such a QR must not be paid.
bool paymentUsesPlaceholders(const QString& method, const OrderedMap& merchant);

} // namespace tavrin
