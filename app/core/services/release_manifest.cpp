/*
 * Describes an installer file and writes that description as JSON. forInstaller() gathers the
 * values, toJson() prints them; the keys must match those AppUpdateService::parseManifest() reads.
 */
#include "release_manifest.h"

#include "core/errors.h"
#include "core/platform/file_digest.h"

#include <QFileInfo>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tavrin {

QByteArray ReleaseManifest::toJson() const
{
    // ordered_json keeps the keys in the order they are set; plain json would sort them.
    nlohmann::ordered_json windows;
    windows["url"] = windowsUrl.toStdString();
    windows["file_name"] = windowsFileName.toStdString();
    windows["size_bytes"] = windowsSizeBytes;
    windows["sha256"] = windowsSha256.toLower().toStdString();
    nlohmann::ordered_json j;
    j["version"] = version.toStdString();
    j["build_number"] = buildNumber;
    j["release_notes"] = releaseNotes.toStdString();
    j["platforms"]["windows"] = windows;
    return QByteArray::fromStdString(j.dump(2)) + '\n';
}

ReleaseManifest ReleaseManifest::forInstaller(const QString& version, int buildNumber, const QString& notes,
                                              const QString& installerPath, const QString& baseUrl)
{
    const QFileInfo file(installerPath);
    if (!file.isFile())
        throw AppError(QStringLiteral("Installer file not found: ") + installerPath);
    ReleaseManifest m;
    m.version = version.trimmed();
    m.buildNumber = buildNumber;
    m.releaseNotes = notes.trimmed();
    m.windowsFileName = file.fileName();
    m.windowsSizeBytes = file.size();
    // Read separately from the size, so the installer must be final by now.
    m.windowsSha256 = sha256OfFile(installerPath);
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Only the address is percent-encoded: "My Setup.exe" becomes "My%20Setup.exe" there and stays
    // as it is in file_name.
    m.windowsUrl = base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(file.fileName()));
    return m;
}

} // namespace tavrin
