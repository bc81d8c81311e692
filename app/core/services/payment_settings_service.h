#pragma once

#include "core/database/row.h"

#include <QString>

namespace tavrin {

// GCash and Maya merchant details shown as QR codes at checkout.
class PaymentSettingsService {
public:
    static inline const QString kDefaultMerchantName = QStringLiteral("Kervo Tech Merchant");
    static inline const QString kDefaultGcashNumber = QStringLiteral("09171234567");
    static inline const QString kDefaultMayaNumber = QStringLiteral("09181234567");

    // "gcashName", "gcashNumber", "gcashQrData", "mayaName", "mayaNumber", "mayaQrData".
    static OrderedMap loadSettings();
    static void saveSettings(const QString& gcashName, const QString& gcashNumber,
                             const QString& gcashQrData, const QString& mayaName,
                             const QString& mayaNumber, const QString& mayaQrData);
};

} // namespace tavrin
