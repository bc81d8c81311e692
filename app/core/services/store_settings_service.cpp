#include "store_settings_service.h"

#include "app_settings.h"
#include "core/format.h"
#include "core/platform/clock.h"

namespace tavrin {

namespace {
const QString kName = QStringLiteral("store_branding_name");
const QString kTagline = QStringLiteral("store_branding_tagline");
const QString kLogo = QStringLiteral("store_branding_logo_path");
const QString kPhone = QStringLiteral("store_branding_phone");
const QString kAddress = QStringLiteral("store_branding_address");
const QString kLimit = QStringLiteral("priority_reset_limit");
const QString kCurrent = QStringLiteral("current_priority_number");
const QString kLastDate = QStringLiteral("last_priority_date");
} // namespace

OrderedMap StoreSettingsService::loadSettings()
{
    auto s = openAppSettings();
    return {
        {QStringLiteral("storeName"), s->value(kName, kDefaultStoreName).toString()},
        {QStringLiteral("tagline"), s->value(kTagline, kDefaultTagline).toString()},
        {QStringLiteral("logoPath"), s->value(kLogo, QString()).toString()},
        {QStringLiteral("phone"), s->value(kPhone, QString()).toString()},
        {QStringLiteral("address"), s->value(kAddress, QString()).toString()},
        {QStringLiteral("priorityResetLimit"), s->value(kLimit, kDefaultPriorityResetLimit).toInt()},
        {QStringLiteral("currentPriorityNumber"), s->value(kCurrent, 0).toInt()},
    };
}

void StoreSettingsService::saveSettings(const QString& address, const QString& logoPath,
                                        const QString& phone, std::optional<int> priorityResetLimit,
                                        const QString& storeName, const QString& tagline)
{
    auto s = openAppSettings();
    const QString name = storeName.trimmed();
    s->setValue(kName, name.isEmpty() ? kDefaultStoreName : name);
    s->setValue(kTagline, tagline.trimmed());
    s->setValue(kLogo, logoPath.trimmed());
    s->setValue(kPhone, phone.trimmed());
    s->setValue(kAddress, address.trimmed());
    if (priorityResetLimit)
        s->setValue(kLimit, *priorityResetLimit < 1 ? kDefaultPriorityResetLimit : *priorityResetLimit);
    saveAppSettings(*s);
}

int StoreSettingsService::getNextPriorityNumber()
{
    auto s = openAppSettings();
    const QString today = isoDate(tavrin::now());
    const QString lastDate = s->value(kLastDate).toString();
    const int limit = s->value(kLimit, kDefaultPriorityResetLimit).toInt();
    int current = s->value(kCurrent, 0).toInt();
    if (lastDate != today) {
        s->setValue(kLastDate, today);
        current = 0;
    }
    int next = current + 1;
    if (next > limit)
        next = 1;
    s->setValue(kCurrent, next);
    saveAppSettings(*s);
    return next;
}

void StoreSettingsService::resetPriorityNumber()
{
    auto s = openAppSettings();
    s->remove(kCurrent);
    s->remove(kLastDate);
    saveAppSettings(*s);
}

} // namespace tavrin
