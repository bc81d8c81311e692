/*
 * Keeps the shop's branding and a counter of priority numbers in the preference store. load() and
 * save() handle the branding and the limit, while getNextPriorityNumber() and
 * resetPriorityNumber() are what move the counter. The counter is stored with the date of its last
 * draw, and a new date restarts it.
 */
#include "store_settings_service.h"

#include "app_settings.h"
#include "core/format.h"
#include "core/platform/clock.h"

#include <QSettings>

#include <limits>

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

// The limit as stored; unreadable, or below 1, counts as the default.
int readLimit(QSettings& s)
{
    bool ok = false;
    // Read in 64 bits so that a stored 3000000000 is seen as out of range, not cut down to some
    // other int.
    const qlonglong limit = s.value(kLimit, StoreSettingsService::kDefaultPriorityResetLimit).toLongLong(&ok);
    return ok && limit >= 1 && limit <= std::numeric_limits<int>::max()
        ? int(limit)
        : StoreSettingsService::kDefaultPriorityResetLimit;
}

// The last number drawn; unreadable or out of range counts as none drawn yet.
int readCurrent(QSettings& s)
{
    bool ok = false;
    const qlonglong current = s.value(kCurrent, 0).toLongLong(&ok);
    return ok && current >= 0 && current <= std::numeric_limits<int>::max() ? int(current) : 0;
}
} // namespace

OrderedMap StoreSettings::toMap() const
{
    return {
        {QStringLiteral("storeName"), storeName},
        {QStringLiteral("tagline"), tagline},
        {QStringLiteral("logoPath"), logoPath},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("address"), address},
        {QStringLiteral("priorityResetLimit"), priorityResetLimit},
        {QStringLiteral("currentPriorityNumber"), currentPriorityNumber},
    };
}

// The counter is reported as stored, so until the day's first draw it still shows the last number
// of an earlier day.
StoreSettings StoreSettingsService::load()
{
    auto s = openAppSettings();
    StoreSettings out;
    out.storeName = s->value(kName, kDefaultStoreName).toString();
    out.tagline = s->value(kTagline, kDefaultTagline).toString();
    out.logoPath = s->value(kLogo, QString()).toString();
    out.phone = s->value(kPhone, QString()).toString();
    out.address = s->value(kAddress, QString()).toString();
    out.priorityResetLimit = readLimit(*s);
    out.currentPriorityNumber = readCurrent(*s);
    return out;
}

void StoreSettingsService::save(const StoreSettings& settings)
{
    auto s = openAppSettings();
    const QString name = settings.storeName.trimmed();
    s->setValue(kName, name.isEmpty() ? kDefaultStoreName : name);
    s->setValue(kTagline, settings.tagline.trimmed());
    s->setValue(kLogo, settings.logoPath.trimmed());
    s->setValue(kPhone, settings.phone.trimmed());
    s->setValue(kAddress, settings.address.trimmed());
    // A lower limit takes effect at the next draw: with 80 drawn and a limit of 50, 81 is over it
    // and the count restarts at 1.
    s->setValue(kLimit, settings.priorityResetLimit < 1 ? kDefaultPriorityResetLimit : settings.priorityResetLimit);
    saveAppSettings(*s);
}

// Each call uses up a number, even if the caller then drops it. With a limit of 100, a stored 99
// gives 100 and the next call gives 1, so numbers repeat within a busy day.
int StoreSettingsService::getNextPriorityNumber()
{
    auto s = openAppSettings();
    const QString today = isoDate(tavrin::now());
    const QString lastDate = s->value(kLastDate).toString();
    const int limit = readLimit(*s);
    qint64 current = readCurrent(*s);
    // Any other date restarts the count, including a missing one or a clock set back.
    if (lastDate != today) {
        s->setValue(kLastDate, today);
        current = 0;
    }
    // In 64 bits: a counter stored at the largest int wraps to 1, never to a negative number.
    const int next = current + 1 > limit ? 1 : int(current + 1);
    s->setValue(kCurrent, next);
    // Saved before the number is returned; if saving throws, the caller gets no number.
    saveAppSettings(*s);
    return next;
}

// With both keys gone the next draw finds no date and starts at 1. The limit stays.
void StoreSettingsService::resetPriorityNumber()
{
    auto s = openAppSettings();
    s->remove(kCurrent);
    s->remove(kLastDate);
    saveAppSettings(*s);
}

} // namespace tavrin
