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

    // "gcashName", "gcashNumber", "gcashQrData", "mayaName", "mayaNumber", "mayaQrData": the form
    // of a bundle's settings section and of the activity log's rows.
    OrderedMap toMap() const;
};

// GCash and Maya merchant details shown as QR codes at checkout. Only this class knows the
// stored keys; callers see PaymentSettings.
class PaymentSettingsService {
public:
    static inline const QString kDefaultMerchantName = QStringLiteral("Kervo Tech Merchant");
    // Placeholders until the shop saves its own: "0900" is no mobile network's prefix, so no
    // customer can ever pay a stranger's account by scanning them.
    static inline const QString kDefaultGcashNumber = QStringLiteral("09000000000");
    static inline const QString kDefaultMayaNumber = QStringLiteral("09000000001");

    // The QR data stored by default (built on the placeholder numbers).
    static QString defaultGcashQrData();
    static QString defaultMayaQrData();

    static PaymentSettings load();
    // Stores the details trimmed.
    static void save(const PaymentSettings& settings);

};

} // namespace tavrin
