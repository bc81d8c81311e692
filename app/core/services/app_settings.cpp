#include "app_settings.h"

namespace tavrin {

std::unique_ptr<QSettings> openAppSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Kervo Tech"), QStringLiteral("Tavrin"));
}

} // namespace tavrin
