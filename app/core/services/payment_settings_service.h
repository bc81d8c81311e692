#pragma once

#include "core/database/row.h"

#include <QString>

namespace tavrin {

// The GCash and Maya merchant details as read from the preference store.
struct PaymentSettings {
    QString gcashName;
    QString gcashNumber;
    QString gcashQrData;
    QString mayaName;
    QString mayaNumber;
    QString mayaQrData;

    // "gcashName", "gcashNumber", "gcashQrData", "mayaName", "mayaNumber", "mayaQrData".
    OrderedMap toMap() const;
};

// GCash and Maya merchant details shown as QR codes at checkout. Only this class knows the
// stored keys; callers see PaymentSettings.
class PaymentSettingsService {
public:
    static inline const QString kDefaultMerchantName = QStringLiteral("Kervo Tech Merchant");
    static inline const QString kDefaultGcashNumber = QStringLiteral("09171234567");
    static inline const QString kDefaultMayaNumber = QStringLiteral("09181234567");

    static PaymentSettings load();
    // Stores the details trimmed.
    static void save(const PaymentSettings& settings);

    // load() as a map (PaymentSettings::toMap).
    static OrderedMap loadSettings();
    static void saveSettings(const QString& gcashName, const QString& gcashNumber,
                             const QString& gcashQrData, const QString& mayaName,
                             const QString& mayaNumber, const QString& mayaQrData);
};

} // namespace tavrin
