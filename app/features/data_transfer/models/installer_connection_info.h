#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavrin {

// How to reach a device that shares its installer.
struct InstallerConnectionInfo {
    QString host;
    int port = 0;
    QString pin;

    QUrl infoUri() const;     // http://host:port/installer-info?pin=PIN
    QUrl downloadUri() const; // http://host:port/download?pin=PIN
    // A plain web address any phone camera or browser opens: "http://host:port/?pin=PIN".
    QString toQrUrl() const;

    // Accepts "http://" (port 80 when none is given) and "tvrn-installer://" addresses that
    // carry a non-empty "pin"; nullopt for anything else.
    static std::optional<InstallerConnectionInfo> tryParseQr(const QString& text);

    bool operator==(const InstallerConnectionInfo&) const = default;
};

} // namespace tavrin
