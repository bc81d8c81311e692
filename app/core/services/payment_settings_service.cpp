#include "payment_settings_service.h"

#include "app_settings.h"

namespace tavrin {

namespace {
const QString kGcashName = QStringLiteral("merchant_gcash_name");
const QString kGcashNumber = QStringLiteral("merchant_gcash_number");
const QString kGcashQr = QStringLiteral("merchant_gcash_qr_data");
const QString kMayaName = QStringLiteral("merchant_maya_name");
const QString kMayaNumber = QStringLiteral("merchant_maya_number");
const QString kMayaQr = QStringLiteral("merchant_maya_qr_data");
} // namespace

QString PaymentSettingsService::defaultGcashQrData()
{
    return QStringLiteral("https://pay.gcash.com/pay?account=") + kDefaultGcashNumber;
}

QString PaymentSettingsService::defaultMayaQrData()
{
    return QStringLiteral("maya://pay?merchant=") + kDefaultMayaNumber;
}

OrderedMap PaymentSettingsService::loadSettings()
{
    auto s = openAppSettings();
    const QString gcashQr = defaultGcashQrData();
    const QString mayaQr = defaultMayaQrData();
    return {
        {QStringLiteral("gcashName"), s->value(kGcashName, kDefaultMerchantName).toString()},
        {QStringLiteral("gcashNumber"), s->value(kGcashNumber, kDefaultGcashNumber).toString()},
        {QStringLiteral("gcashQrData"), s->value(kGcashQr, gcashQr).toString()},
        {QStringLiteral("mayaName"), s->value(kMayaName, kDefaultMerchantName).toString()},
        {QStringLiteral("mayaNumber"), s->value(kMayaNumber, kDefaultMayaNumber).toString()},
        {QStringLiteral("mayaQrData"), s->value(kMayaQr, mayaQr).toString()},
    };
}

void PaymentSettingsService::saveSettings(const QString& gcashName, const QString& gcashNumber,
                                          const QString& gcashQrData, const QString& mayaName,
                                          const QString& mayaNumber, const QString& mayaQrData)
{
    auto s = openAppSettings();
    s->setValue(kGcashName, gcashName.trimmed());
    s->setValue(kGcashNumber, gcashNumber.trimmed());
    s->setValue(kGcashQr, gcashQrData.trimmed());
    s->setValue(kMayaName, mayaName.trimmed());
    s->setValue(kMayaNumber, mayaNumber.trimmed());
    s->setValue(kMayaQr, mayaQrData.trimmed());
    saveAppSettings(*s);
}

} // namespace tavrin
