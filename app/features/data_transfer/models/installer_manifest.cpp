/*
 * Formats the description of a shared installer for display and converts it to and from JSON.
 */
#include "installer_manifest.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tavrin {

QString InstallerManifest::fullVersion() const
{
    return buildNumber.isEmpty() ? appVersion : appVersion + QLatin1Char('+') + buildNumber;
}

QString InstallerManifest::fileSizeLabel() const
{
    constexpr double kMiB = 1048576.0;
    // For example, 1572864 bytes give "1.5 MB", and 1048575, one byte under the limit, gives
    // "1024.0 KB".
    if (fileSize >= 1048576)
        return QString::number(fileSize / kMiB, 'f', 1) + QStringLiteral(" MB");
    return QString::number(fileSize / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QByteArray InstallerManifest::toJson() const
{
    // ordered_json keeps the order of insertion, where the plain json type would sort the keys.
    nlohmann::ordered_json j;
    j["appVersion"] = appVersion.toStdString();
    j["buildNumber"] = buildNumber.toStdString();
    j["platform"] = platform.toStdString();
    j["filename"] = filename.toStdString();
    j["fileSize"] = fileSize;
    j["sha256"] = sha256.toStdString();
    j["sourceDevice"] = sourceDevice.toStdString();
    return QByteArray::fromStdString(j.dump());
}

namespace {

QString text(const QJsonObject& o, const char* key, const QString& fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (v.isString())
        return v.toString();
    // Numbers are accepted as text, so a build number sent as 7 reads as "7". Objects and arrays
    // take the fallback.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return fallback;
}

} // namespace

InstallerManifest InstallerManifest::fromJson(const QJsonObject& json)
{
    InstallerManifest m;
    m.appVersion = text(json, "appVersion", m.appVersion);
    m.buildNumber = text(json, "buildNumber", m.buildNumber);
    m.platform = text(json, "platform", m.platform);
    m.filename = text(json, "filename", m.filename);
    const QJsonValue size = json.value(QLatin1String("fileSize"));
    // Clamping before the cast keeps the value within qint64: -5 becomes 0, and 1234.9 becomes
    // 1234. A size that is not a number leaves 0.
    if (size.isDouble() && std::isfinite(size.toDouble()))
        m.fileSize = static_cast<qint64>(std::trunc(std::clamp(size.toDouble(), 0.0, 9.0e15)));
    m.sha256 = text(json, "sha256", m.sha256);
    m.sourceDevice = text(json, "sourceDevice", m.sourceDevice);
    return m;
}

} // namespace tavrin
