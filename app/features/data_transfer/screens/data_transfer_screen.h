#pragma once

#include "features/data_transfer/models/transfer_connection_info.h"
#include "features/data_transfer/models/transfer_manifest.h"
#include "features/data_transfer/models/transfer_scope.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace tavrin {

class BusyTextButton;
class BusySpinner;
class LocalTransferClient;
class LocalTransferServer;
class QrCodeView;
class TaskProgressStrip;
class TransferCardsRow;

// Moves the shop's data between devices: a share on the local network behind a PIN and QR
// code, the Windows Bluetooth wizard, a backup file, and the app installer tab.
class DataTransferScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Offline Data Transfer");
    static inline const QString kWifiTab = QStringLiteral("Wi-Fi / Hotspot");
    static inline const QString kBluetoothTab = QStringLiteral("Bluetooth");
    static inline const QString kBackupTab = QStringLiteral("Backup File (.tvrn)");
    static inline const QString kInstallerTab = QStringLiteral("App Installer & Update");
    static inline const QString kPreparingBundle = QStringLiteral("Preparing data bundle...");
    static inline const QString kShareFailedPrefix = QStringLiteral("Failed to start sharing: ");
    static inline const QString kTransferFailedPrefix = QStringLiteral("Transfer failed: ");
    static inline const QString kExportFailedPrefix = QStringLiteral("Export failed: ");
    static inline const QString kImportFailedPrefix = QStringLiteral("Import failed: ");
    static inline const QString kBluetoothFailedPrefix = QStringLiteral("Bluetooth send failed: ");
    static inline const QString kBluetoothReceiveFailedPrefix =
        QStringLiteral("Could not open Bluetooth Receive wizard: ");
    static inline const QString kInvalidManualEntry =
        QStringLiteral("Please enter a valid IP address, Port, and 6-digit PIN.");
    static inline const QString kBackupSavedPrefix = QStringLiteral("Backup saved to:\n");
    static inline const QString kBluetoothSendOpened = QStringLiteral("Windows Bluetooth File Transfer wizard opened.");
    static inline const QString kBluetoothReceiveOpened = QStringLiteral("Windows Bluetooth Receive wizard opened.");
    static inline const QString kDownloadingBundle = QStringLiteral("Downloading bundle...");
    static inline const QString kMerging = QStringLiteral("Merging records into database...");
    static inline const QString kSaveTitle = QStringLiteral("Save Tavrin Offline Backup");
    static inline const QString kOpenTitle = QStringLiteral("Select Tavrin Backup (.tvrn)");
    // The texts of the cards and buttons.
    static inline const QString kScopeLabel = QStringLiteral("Export Scope:");
    static inline const QString kFullData = QStringLiteral("Full Data");
    static inline const QString kCatalogOnly = QStringLiteral("Catalog Only");
    static inline const QString kIncludeSettings = QStringLiteral("Include Store & Payment QR Settings");
    static inline const QString kSendTitle = QStringLiteral("Send Data (Same Wi-Fi or Hotspot)");
    static inline const QString kSendNote = QStringLiteral(
        "No internet required. Connect both devices to the same Wi-Fi or a phone hotspot, then share the QR code.");
    static inline const QString kStartSharing = QStringLiteral("Start Sharing");
    static inline const QString kPreparing = QStringLiteral("Preparing...");
    static inline const QString kStopSharing = QStringLiteral("Stop Sharing");
    static inline const QString kReceiveTitle = QStringLiteral("Receive Data (Merge Mode)");
    static inline const QString kReceiveNote = QStringLiteral(
        "Scan the sender's QR code or enter the IP, Port, and PIN below. Existing data on this device is kept.");
    static inline const QString kScanSender = QStringLiteral("Scan Sender QR Code");
    static inline const QString kOrManually = QStringLiteral("OR ENTER MANUALLY");
    static inline const QString kSenderIp = QStringLiteral("Sender IP");
    static inline const QString kPort = QStringLiteral("Port");
    static inline const QString kPin = QStringLiteral("6-Digit PIN");
    static inline const QString kConnectMerge = QStringLiteral("Connect & Merge");
    static inline const QString kBtSendTitle = QStringLiteral("Send via Bluetooth");
    static inline const QString kBtSendNote = QStringLiteral(
        "Packages your data into a .tvrn bundle and opens Windows Bluetooth File Transfer to send it to a paired "
        "Android phone or PC.");
    static inline const QString kBtPreparing = QStringLiteral("Preparing Bluetooth Bundle...");
    static inline const QString kBtReceiveTitle = QStringLiteral("Receive via Bluetooth (Merge Mode)");
    static inline const QString kBtReceiveNote = QStringLiteral(
        "1. Click \"Listen for Bluetooth File\" to accept the incoming .tvrn file.\n"
        "2. Once saved, click \"Import Received .tvrn File\" below to merge it.");
    static inline const QString kBtListen = QStringLiteral("1. Listen for Bluetooth File");
    static inline const QString kBtImport = QStringLiteral("2. Import Received .tvrn File");
    static inline const QString kExportTitle = QStringLiteral("Export Offline Backup (.tvrn)");
    static inline const QString kExportNote = QStringLiteral(
        "Creates a single portable .tvrn archive containing your database records, settings, and product images. "
        "Copy it via USB, SD card, or flash drive.");
    static inline const QString kExportButton = QStringLiteral("Export .tvrn File");
    static inline const QString kExporting = QStringLiteral("Exporting...");
    static inline const QString kImportTitle = QStringLiteral("Import Offline Backup (.tvrn) \u2014 Merge Mode");
    static inline const QString kImportNote = QStringLiteral(
        "Select a .tvrn file from another device. New records are added and matching products/partners are updated "
        "without erasing existing data.");
    static inline const QString kImportButton = QStringLiteral("Import .tvrn File");
    static inline const QString kImporting = QStringLiteral("Importing...");
    static inline const QString kBundleExtension = QStringLiteral(".tvrn");
    static inline const QString kExportCancelled = QStringLiteral("Export cancelled. No file was written.");
    static inline const QString kMergeCancelled = QStringLiteral("Import cancelled. Nothing was changed.");
    // The side-by-side breakpoint of the Wi-Fi cards.
    static constexpr int kSideBySideWidth = 820;

    explicit DataTransferScreen(QWidget* parent = nullptr);
    ~DataTransferScreen() override;

    // Shows the screen over the whole window of `from`; `onClosed` runs when the user leaves it
    // (the settings screen reloads then).
    static DataTransferScreen* open(QWidget* from, std::function<void()> onClosed);

    // "Downloading: x KB" or "Downloading: x KB / y KB".
    static QString downloadingText(qint64 received, qint64 total);
    // The chosen save path with ".tvrn" added unless it already ends so (any case).
    static QString withBundleExtension(const QString& path);

    TransferScope exportScope() const;
    bool includeSettings() const;
    std::optional<TransferConnectionInfo> shareConnection() const { return m_shareConnection; }
    QString shareStatus() const { return m_shareStatus; }
    QString receiveStatus() const { return m_receiveStatus; }
    LocalTransferServer* server() const { return m_server; }
    bool isReceiving() const { return m_receiving; }
    TaskProgressStrip* progressStrip() const { return m_progress; }

    // Starts a receive from these values as "Connect & Merge" would.
    void startReceive(const QString& host, int port, const QString& pin);

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildScopeBar();
    QWidget* buildWifiTab();
    QWidget* buildBluetoothTab();
    QWidget* buildBackupTab();
    QWidget* card(const QString& title, const QString& note, QWidget* parent, const QString& objectName);

    void startSharing();
    void stopSharing();
    void connectAndMerge();
    void scanSenderQr();
    void receiveManifest(const TransferConnectionInfo& info, const TransferManifest& manifest);
    void sendViaBluetooth();
    void listenForBluetooth();
    void exportBackup();
    void importBackup();
    void shutDown();

    void refreshShare();
    void refreshReceive();
    void setReceiveStatus(const QString& text);
    void showError(const QString& prefix, const QString& message);
    void showInfo(const QString& text);
    bool alive() const { return !m_closed; }

    LocalTransferServer* m_server = nullptr;
    QMetaObject::Connection m_statusSubscription;
    bool m_closed = false;

    // Scope bar
    QButtonGroup* m_scopeGroup = nullptr;
    QCheckBox* m_settingsCheck = nullptr;
    QTabWidget* m_tabs = nullptr;
    // Progress and Cancel of the running export or merge.
    TaskProgressStrip* m_progress = nullptr;

    // Wi-Fi send
    bool m_preparingShare = false;
    std::optional<TransferConnectionInfo> m_shareConnection;
    std::optional<TransferManifest> m_shareManifest;
    QString m_shareStatus;
    QStackedWidget* m_sendStack = nullptr;
    BusyTextButton* m_startShareButton = nullptr;
    QrCodeView* m_qr = nullptr;
    QLabel* m_hostValue = nullptr;
    QLabel* m_portValue = nullptr;
    QLabel* m_pinValue = nullptr;
    QLabel* m_bundleValue = nullptr;
    QLabel* m_shareStatusLabel = nullptr;

    // Wi-Fi receive
    bool m_receiving = false;
    QString m_receiveStatus;
    QString m_downloadPath;
    QLineEdit* m_hostEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_pinEdit = nullptr;
    QWidget* m_receiveStatusRow = nullptr;
    QLabel* m_receiveStatusLabel = nullptr;
    QPushButton* m_scanButton = nullptr;
    BusyTextButton* m_connectButton = nullptr;

    // Bluetooth and backup file
    bool m_preparingBluetooth = false;
    bool m_exporting = false;
    bool m_importing = false;
    BusyTextButton* m_bluetoothSendButton = nullptr;
    BusyTextButton* m_bluetoothImportButton = nullptr;
    BusyTextButton* m_exportButton = nullptr;
    BusyTextButton* m_importButton = nullptr;
};

} // namespace tavrin
