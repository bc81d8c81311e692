#pragma once

#include "features/data_transfer/models/transfer_connection_info.h"
#include "local_address_discovery.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class PinHttpServer;

// The sending side of a transfer over the local network: serves one bundle behind a fresh PIN
// on a port the system picks, and posts what happens as status texts.
class LocalTransferServer : public QObject {
    Q_OBJECT
public:
    static inline const QString kReadyPrefix = QStringLiteral("Ready on ");
    static inline const QString kPeerConnectedPrefix = QStringLiteral("Peer connected from ");
    static inline const QString kUnknownPeer = QStringLiteral("device");
    static inline const QString kSendingBundle = QStringLiteral("Sending data bundle...");
    static inline const QString kServerErrorPrefix = QStringLiteral("Server error: ");
    static inline const QString kTooManyWrongPins =
        QStringLiteral("Sharing stopped after too many wrong PINs.");
    static inline const QByteArray kBundleType = QByteArrayLiteral("application/octet-stream");
    static QString transferCompleteText(int count);

    explicit LocalTransferServer(QObject* parent = nullptr);
    ~LocalTransferServer() override;

    // Serves the bundle bytes (kept in a temporary file for the share's lifetime, so each
    // download streams from disk) with its manifest JSON. Stops a running share first; raises
    // AppError when the file cannot be written or the port cannot be bound.
    TransferConnectionInfo start(const QByteArray& bundleBytes, const QByteArray& manifestJson);
    // The same for a bundle already on disk. With deleteOnStop the file is removed by stop().
    TransferConnectionInfo startFile(const QString& bundlePath, const QByteArray& manifestJson,
                                     bool deleteOnStop);
    // Closes the server, cuts open connections and forgets PIN, host, addresses and bundle.
    void stop();
    bool isServing() const;

    std::optional<TransferConnectionInfo> connectionInfo() const;
    QStringList addresses() const { return m_addresses; }
    int downloadCount() const { return m_downloadCount; }
    int openConnections() const;

    // After this no status text is posted any more (the screen that listened has gone).
    void closeStatusStream() { m_statusOpen = false; }
    bool statusStreamOpen() const { return m_statusOpen; }

    // Seams for tests: where interfaces come from, the throttle's clock, the server's deadlines.
    void setInterfaceLister(InterfaceLister lister) { m_lister = std::move(lister); }
    void setThrottleClock(std::function<qint64()> clockMs) { m_clockMs = std::move(clockMs); }
    void setTimeouts(int requestDeadlineMs, int sendStallMs);

Q_SIGNALS:
    // The status stream: every listener connected gets every text.
    void statusPosted(const QString& text);
    // A wrong PIN arrived from `address` (for the activity log).
    void wrongPin(const QString& address);

private:
    void post(const QString& text);

    std::unique_ptr<PinHttpServer> m_server;
    QString m_pin;
    QString m_host;
    QStringList m_addresses;
    QByteArray m_manifestJson;
    QString m_bundlePath;
    bool m_deleteBundle = false;
    int m_downloadCount = 0;
    bool m_statusOpen = true;
    InterfaceLister m_lister = LocalAddressDiscovery::systemInterfaces();
    std::function<qint64()> m_clockMs;
    int m_requestDeadlineMs = 0;
    int m_sendStallMs = 0;
};

} // namespace tavrin
