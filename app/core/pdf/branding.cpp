#include "branding.h"

#include "core/services/store_settings_service.h"

#include <QFile>
#include <QFileInfo>

namespace tavrin::pdf {

QImage loadImageQuietly(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty() || !QFileInfo(p).isFile())
        return {};
    QFile file(p);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImage image;
    if (!image.loadFromData(file.readAll()))
        return {};
    return image;
}

Branding Branding::load()
{
    const OrderedMap settings = StoreSettingsService::loadSettings();
    Branding b;
    const QString name = settings.value(QStringLiteral("storeName")).toString();
    b.storeName = name.isEmpty() ? StoreSettingsService::kDefaultStoreName : name;
    b.tagline = settings.value(QStringLiteral("tagline")).toString();
    b.address = settings.value(QStringLiteral("address")).toString();
    b.phone = settings.value(QStringLiteral("phone")).toString();
    b.logo = loadImageQuietly(settings.value(QStringLiteral("logoPath")).toString());
    return b;
}

QString Branding::heading() const
{
    return (storeName.isEmpty() ? StoreSettingsService::kDefaultStoreName : storeName).toUpper();
}

} // namespace tavrin::pdf
