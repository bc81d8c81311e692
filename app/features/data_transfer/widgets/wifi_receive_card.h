/*
 * Declares the card that receives a bundle, with its texts, its entry points and the state its
 * callbacks share. Scanning and typing both lead to startReceive(), and the private steps follow
 * one another from the manifest to the merge. m_receiving, m_receiveStatus and m_downloadPath
 * describe the step under way, and refresh() carries the first two over to the widgets.
 */
#pragma once

#include "features/data_transfer/models/transfer_connection_info.h"
#include "features/data_transfer/models/transfer_manifest.h"
#include "features/data_transfer/widgets/transfer_parts.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

class BusyTextButton;

// "Receive Data": takes a share's address and PIN from its QR code or typed in, shows what the
// bundle holds, and after a yes downloads and merges it (progress and Cancel in the page's strip).
class WifiReceiveCard : public transfer_parts::Card {
    Q_OBJECT
public:
    static inline const QString kReceiveTitle = QStringLiteral("Receive Data (Merge Mode)");
    static inline const QString kReceiveNote = QStringLiteral(
        "Scan the sender's QR code or enter the IP, Port, and PIN below. Existing data on this device is kept.");
    static inline const QString kScanSender = QStringLiteral("Scan Sender QR Code");
    static inline const QString kOrManually = QStringLiteral("OR ENTER MANUALLY");
    static inline const QString kConnectMerge = QStringLiteral("Connect & Merge");
    static inline const QString kTransferFailedPrefix = QStringLiteral("Transfer failed: ");
    static inline const QString kInvalidManualEntry =
        QStringLiteral("Please enter a valid IP address, Port, and 6-digit PIN.");
    static inline const QString kConnecting = QStringLiteral("Connecting to %1:%2...");
    static inline const QString kDownloadingBundle = QStringLiteral("Downloading bundle...");
    static inline const QString kMerging = QStringLiteral("Merging records into database...");
    static inline const QString kSource = QStringLiteral("Wi-Fi / Hotspot (%1)");

    WifiReceiveCard(TransferPage* page, QWidget* parent);

    QString receiveStatus() const { return m_receiveStatus; }
    bool isReceiving() const { return m_receiving; }
    // Starts a receive from these values as "Connect & Merge" would.
    void startReceive(const QString& host, int port, const QString& pin);

private:
    void connectAndMerge();
    void scanSenderQr();
    // Asks the user about the manifest and downloads on a yes. Expects m_receiving to be false
    // when called.
    void receiveManifest(const TransferConnectionInfo& info, const TransferManifest& manifest);
    // Expects a completed download at the path, with m_receiving still true; settings is the
    // user's answer from the confirm dialog.
    void mergeDownloaded(const QString& path, bool settings);
    void finishReceive();
    void receiveFailed(const QString& error);
    void refresh();
    // Stores the text and redraws; an empty text hides the status row.
    void setStatus(const QString& text);

    TransferPage* m_page;
    // True while the manifest is fetched, and again from the user's yes to the end of the merge.
    // False while the confirm dialog is open.
    bool m_receiving = false;
    QString m_receiveStatus;
    // The temporary bundle from the start of its download until finishReceive(), otherwise empty.
    // The page's closing handler removes the file named here.
    QString m_downloadPath;
    QLineEdit* m_hostEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_pinEdit = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_scanButton = nullptr;
    BusyTextButton* m_connectButton = nullptr;
};

} // namespace tavrin
