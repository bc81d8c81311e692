/*
 * Reads and writes the GCash and Maya merchant details, one stored key per field. load() fills a
 * PaymentSettings, with defaults for keys not stored yet, and save() writes it back whole; toMap()
 * turns it into rows under names of its own.
 */
#include "payment_settings_service.h"

#include "app_settings.h"

namespace tavrin {

namespace {
// Changing one of these strings orphans what shops have saved: load() would fall back to the
// defaults.
const QString kGcashName = QStringLiteral("merchant_gcash_name");
const QString kGcashNumber = QStringLiteral("merchant_gcash_number");
const QString kGcashQr = QStringLiteral("merchant_gcash_qr_data");
const QString kMayaName = QStringLiteral("merchant_maya_name");
const QString kMayaNumber = QStringLiteral("merchant_maya_number");
const QString kMayaQr = QStringLiteral("merchant_maya_qr_data");
} // namespace

// Built from the placeholder, so it ends in account=09000000000.
QString PaymentSettingsService::defaultGcashQrData()
{
    return QStringLiteral("https://pay.gcash.com/pay?account=") + kDefaultGcashNumber;
}

QString PaymentSettingsService::defaultMayaQrData()
{
    return QStringLiteral("maya://pay?merchant=") + kDefaultMayaNumber;
}

OrderedMap PaymentSettings::toMap() const
{
    return {
        {QStringLiteral("gcashName"), gcashName},
        {QStringLiteral("gcashNumber"), gcashNumber},
        {QStringLiteral("gcashQrData"), gcashQrData},
        {QStringLiteral("mayaName"), mayaName},
        {QStringLiteral("mayaNumber"), mayaNumber},
        {QStringLiteral("mayaQrData"), mayaQrData},
    };
}

// A default applies only to a missing key; a value saved as empty stays empty. The default QR data
// follows the placeholder number, not a number loaded beside it.
PaymentSettings PaymentSettingsService::load()
{
    auto s = openAppSettings();
    PaymentSettings out;
    out.gcashName = s->value(kGcashName, kDefaultMerchantName).toString();
    out.gcashNumber = s->value(kGcashNumber, kDefaultGcashNumber).toString();
    out.gcashQrData = s->value(kGcashQr, defaultGcashQrData()).toString();
    out.mayaName = s->value(kMayaName, kDefaultMerchantName).toString();
    out.mayaNumber = s->value(kMayaNumber, kDefaultMayaNumber).toString();
    out.mayaQrData = s->value(kMayaQr, defaultMayaQrData()).toString();
    return out;
}

void PaymentSettingsService::save(const PaymentSettings& settings)
{
    auto s = openAppSettings();
    s->setValue(kGcashName, settings.gcashName.trimmed());
    s->setValue(kGcashNumber, settings.gcashNumber.trimmed());
    s->setValue(kGcashQr, settings.gcashQrData.trimmed());
    s->setValue(kMayaName, settings.mayaName.trimmed());
    s->setValue(kMayaNumber, settings.mayaNumber.trimmed());
    s->setValue(kMayaQr, settings.mayaQrData.trimmed());
    // Throws when the store could not be written, so a caller must not report success before
    // save() returns.
    saveAppSettings(*s);
}

} // namespace tavrin
