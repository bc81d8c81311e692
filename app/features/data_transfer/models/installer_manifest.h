#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tavrin {

// What "/installer-info" answers: the shared installer and the app that shares it.
struct InstallerManifest {
    QString appVersion = QStringLiteral("1.0.0");
    QString buildNumber = QStringLiteral("1");
    QString platform = QStringLiteral("android");
    QString filename = QStringLiteral("Tavrin.apk");
    qint64 fileSize = 0;
    QString sha256;
    QString sourceDevice = QStringLiteral("Tavrin Device");

    // "1.2.0+7", or the version alone when the build number is empty.
    QString fullVersion() const;
    // "12.3 MB" from 1048576 bytes up, otherwise "512.0 KB".
    QString fileSizeLabel() const;

    // Keys in wire order: appVersion, buildNumber, platform, filename, fileSize, sha256, sourceDevice.
    QByteArray toJson() const;
    // Lenient: an absent or null key takes its default; a fractional size is truncated.
    static InstallerManifest fromJson(const QJsonObject& json);
};

} // namespace tavrin
