/*
 * Opens the per-user settings store, reads the update options from it and saves changes, turning a
 * failed write into an AppError that carries the file name.
 */
#include "app_settings.h"

#include "core/errors.h"

namespace tavrin {

std::unique_ptr<QSettings> openAppSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Kervo Tech"), QStringLiteral("Tavrin"));
}

UpdateSettings UpdateSettings::load()
{
    auto settings = openAppSettings();
    UpdateSettings out;
    out.manifestUrl = settings->value(QStringLiteral("update_manifest_url")).toString().trimmed();
    // Off unless the stored value reads as exactly 1; a missing key or text that is not a number
    // gives 0.
    out.allowLoopbackHttp = settings->value(QStringLiteral("update_allow_loopback_http"), 0).toInt() == 1;
    return out;
}

const QString AppSettingsTexts::kNotWritable =
    QStringLiteral("The settings could not be saved: the settings file cannot be written.");
const QString AppSettingsTexts::kDamaged =
    QStringLiteral("The settings could not be saved: the settings file is damaged.");

void saveAppSettings(QSettings& settings)
{
    // Changed values may still be only in memory, so the status tells about the write only after
    // sync().
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw AppError(AppSettingsTexts::kNotWritable, settings.fileName());
    case QSettings::FormatError:
        throw AppError(AppSettingsTexts::kDamaged, settings.fileName());
    }
}

} // namespace tavrin
