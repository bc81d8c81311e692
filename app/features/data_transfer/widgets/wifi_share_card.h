/*
 * Declares the card that offers a bundle on the local network, with its texts and the state of the
 * current share. The private methods start, stop and draw a share; shareConnection(),
 * shareStatus() and server() let other code look at it. A share passes from preparing to connected
 * and back to idle, and m_preparing together with m_shareConnection tells which of these holds.
 */
#pragma once

#include "features/data_transfer/models/transfer_connection_info.h"
#include "features/data_transfer/models/transfer_manifest.h"
#include "features/data_transfer/widgets/transfer_parts.h"

#include <optional>

class QLabel;
class QStackedWidget;

namespace tavrin {

class BusyTextButton;
class LocalTransferServer;
class QrCodeView;

// "Send Data": makes a bundle in the chosen scope and shares it on the local network behind a
// PIN and a QR code until stopped, until the page closes, or until too many wrong PINs.
class WifiShareCard : public transfer_parts::Card {
    Q_OBJECT
public:
    static inline const QString kSendTitle = QStringLiteral("Send Data (Same Wi-Fi or Hotspot)");
    static inline const QString kSendNote = QStringLiteral(
        "No internet required. Connect both devices to the same Wi-Fi or a phone hotspot, then share the QR code.");
    static inline const QString kStartSharing = QStringLiteral("Start Sharing");
    static inline const QString kStopSharing = QStringLiteral("Stop Sharing");
    static inline const QString kPreparingBundle = QStringLiteral("Preparing data bundle...");
    static inline const QString kShareFailedPrefix = QStringLiteral("Failed to start sharing: ");
    static inline const QString kIpAddress = QStringLiteral("IP Address");
    static inline const QString kBundle = QStringLiteral("Bundle");
    static inline const QString kBundleCounts = QStringLiteral("%1 products, %2 sales, %3 images");

    WifiShareCard(TransferPage* page, QWidget* parent);

    std::optional<TransferConnectionInfo> shareConnection() const { return m_shareConnection; }
    QString shareStatus() const { return m_shareStatus; }
    // The card stays the owner: the server is its Qt child and goes with it.
    LocalTransferServer* server() const { return m_server; }

private:
    void startSharing();
    void stopSharing();
    // Shuts the server down when the page closes, without touching the widgets.
    void shareEnded();
    void refresh();

    TransferPage* m_page;
    LocalTransferServer* m_server;
    QMetaObject::Connection m_statusSubscription;
    // True from the click on the start button until the export has failed, been cancelled, or been
    // handed to the server.
    bool m_preparing = false;
    // Set while a share is shown. Its presence, not a separate flag, makes refresh() show the
    // sharing view.
    std::optional<TransferConnectionInfo> m_shareConnection;
    // The manifest of the shared bundle, set and reset together with the connection; the bundle
    // counts come from it.
    std::optional<TransferManifest> m_shareManifest;
    // The last text from the server or the preparation; empty hides the label.
    QString m_shareStatus;
    QStackedWidget* m_sendStack = nullptr;
    BusyTextButton* m_startButton = nullptr;
    QrCodeView* m_qr = nullptr;
    QLabel* m_hostValue = nullptr;
    QLabel* m_portValue = nullptr;
    QLabel* m_pinValue = nullptr;
    QLabel* m_bundleValue = nullptr;
    QLabel* m_statusLabel = nullptr;
};

} // namespace tavrin
