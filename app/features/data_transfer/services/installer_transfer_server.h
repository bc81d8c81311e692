#pragma once

#include "features/data_transfer/models/installer_connection_info.h"
#include "features/data_transfer/models/installer_manifest.h"
#include "local_address_discovery.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class PinHttpServer;

// Shares this app's installer on the local network behind a fresh PIN: a download page for
// phone browsers, the manifest for another copy of the app, and the file itself streamed from
// disk. The PIN gate, throttle and slow-peer protection are those of the data share.
class InstallerTransferServer : public QObject {
    Q_OBJECT
public:
    static inline const QString kInfoPath = QStringLiteral("/installer-info");
    static inline const QString kDownloadPath = QStringLiteral("/download");
    static inline const QByteArray kHtmlType = QByteArrayLiteral("text/html; charset=utf-8");
    static inline const QByteArray kFileType = QByteArrayLiteral("application/octet-stream");
    static inline const QString kServerErrorPrefix = QStringLiteral("Server error: ");

    explicit InstallerTransferServer(QObject* parent = nullptr);
    ~InstallerTransferServer() override;

    // Stops a running share, hashes the file (unless its SHA-256 is given, worked out off the
    // interface thread) and serves it. Raises AppError "Installer file not found: <path>" for a
    // missing file, and the bind or read error otherwise.
    InstallerConnectionInfo start(const QString& appVersion, const QString& buildNumber,
                                  const QString& fileName, const QString& filePath,
                                  const std::optional<QString>& sha256 = std::nullopt);
    void stop();
    bool isServing() const;

    std::optional<InstallerConnectionInfo> connectionInfo() const;
    const InstallerManifest& manifest() const { return m_manifest; }
    int downloadCount() const { return m_downloadCount; }

    void closeStatusStream() { m_statusOpen = false; }

    // The self-contained download page for `manifest`, linking to "/download?pin=PIN".
    static QByteArray downloadPage(const InstallerManifest& manifest, const QString& pin);
    // "attachment; filename="<name>"", with an ASCII fallback and an RFC 5987 form when the
    // name holds a quote, a backslash, a control or a non-ASCII character.
    static QByteArray attachmentHeader(const QString& fileName);

    // Seams for tests.
    void setInterfaceLister(InterfaceLister lister) { m_lister = std::move(lister); }

Q_SIGNALS:
    void statusPosted(const QString& text);

private:
    void post(const QString& text);

    std::unique_ptr<PinHttpServer> m_server;
    InstallerManifest m_manifest;
    QString m_filePath;
    QString m_pin;
    QString m_host;
    int m_downloadCount = 0;
    bool m_statusOpen = true;
    InterfaceLister m_lister = LocalAddressDiscovery::systemInterfaces();
};

} // namespace tavrin
