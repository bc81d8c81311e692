#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// The online release manifest (latest.json) that a release build publishes; the update check
// reads the same keys back.
struct ReleaseManifest {
    QString version;
    int buildNumber = 0;
    QString releaseNotes;
    QString windowsUrl;
    QString windowsFileName;
    qint64 windowsSizeBytes = 0;
    QString windowsSha256;

    // Keys: version, build_number, release_notes, platforms.windows {url, file_name,
    // size_bytes, sha256}; pretty-printed.
    QByteArray toJson() const;

    // Fills size and checksum from the installer file and the file name from it; the url is
    // `baseUrl` + "/" + file name. Throws AppError when the file cannot be read.
    static ReleaseManifest forInstaller(const QString& version, int buildNumber, const QString& notes,
                                        const QString& installerPath, const QString& baseUrl);
};

} // namespace tavrin
