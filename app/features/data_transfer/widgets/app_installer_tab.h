#pragma once

#include "core/platform/app_version.h"
#include "features/data_transfer/models/installer_connection_info.h"
#include "features/data_transfer/models/installer_manifest.h"
#include "features/data_transfer/services/app_installer_service.h"

#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class BusyTextButton;
class BusySpinner;
class InstallerTransferClient;
class InstallerTransferServer;
class QrCodeView;

// "App Installer & Update": shares this device's installers over Wi-Fi (a QR code any phone
// opens) or Bluetooth, and updates this device from an installer another device shares or from
// a file received by hand.
class AppInstallerTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTabTitle = QStringLiteral("App Installer & Update");
    static inline const QString kNoInstallerInfo = QStringLiteral(
        "No built-in installer bundled yet. Run scripts/build_release.ps1 to bundle installers inside the app.");
    static inline const QString kNoInstallerToShare = QStringLiteral(
        "No built-in installer found. Build a release with scripts/build_release.ps1 to bundle installers inside the app.");
    static inline const QString kNoInstallerForBluetooth = QStringLiteral("No built-in installer found on this device.");
    static inline const QString kPreparing = QStringLiteral("Computing SHA-256 & starting local server...");
    static inline const QString kShareFailedPrefix = QStringLiteral("Failed to share installer: ");
    static inline const QString kInvalidEntry = QStringLiteral("Enter a valid IP, Port, and 6-digit PIN.");
    static inline const QString kThisPlatform = QStringLiteral("windows");
    static constexpr int kSideBySideWidth = 820;

    // `folders` overrides where built-in installers are looked for; `quitApp` ends the program
    // (exit code 0) after an installer was started.
    explicit AppInstallerTab(QWidget* parent = nullptr, std::optional<QStringList> folders = std::nullopt,
                             std::function<void()> quitApp = {});
    ~AppInstallerTab() override;

    InstallerTransferServer& server() { return *m_server; }
    void setUpdatesFolder(const QString& folder) { m_updatesFolder = folder; }
    bool isUpdating() const { return m_updating; }
    // The built-in installers were looked for (on the files lane) and are shown.
    bool hasScanned() const { return m_scanned; }
    QString shareStatus() const { return m_shareStatus; }

    // "Downloading: 1.5 MB / 3.0 MB" (without the total when it is below 1 byte).
    static QString downloadStatus(qint64 received, qint64 total);
    static QString platformMismatchText(const QString& platform, const QString& fileName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildShareCard();
    QWidget* buildUpdateCard();
    void refreshShare();
    void showInstallers(QList<BuiltInInstaller> found);
    void shareViaWifi();
    void sendViaBluetooth();
    void stopSharing();
    void startNetworkUpdate(const InstallerConnectionInfo& info);
    void confirmAndDownload(const InstallerConnectionInfo& info, const InstallerManifest& manifest);
    void download(const InstallerConnectionInfo& info, const InstallerManifest& manifest);
    void installFromFile();
    void launchAndQuit(const QString& path, const QString& message, const QString& failurePrefix);
    void setUpdateStatus(const QString& text);
    void showError(const QString& text);
    void showInfo(const QString& text);

    AppVersion m_version{QStringLiteral("1.0.0"), QStringLiteral("2")};
    QList<BuiltInInstaller> m_installers;
    int m_selected = -1;
    bool m_preparing = false;
    bool m_bluetoothBusy = false;
    bool m_updating = false;
    QString m_shareStatus;
    QString m_updatesFolder;
    std::function<void()> m_quitApp;

    InstallerTransferServer* m_server;
    InstallerTransferClient* m_client;

    QBoxLayout* m_cards = nullptr;
    QLabel* m_shareTitle = nullptr;
    QWidget* m_installerArea = nullptr;
    QWidget* m_chips = nullptr;
    bool m_scanned = false;
    QButtonGroup* m_chipGroup = nullptr;
    QWidget* m_idleShare = nullptr;
    QWidget* m_activeShare = nullptr;
    BusyTextButton* m_shareButton = nullptr;
    BusyTextButton* m_bluetoothButton = nullptr;
    QrCodeView* m_qr = nullptr;
    QLabel* m_urlValue = nullptr;
    QLabel* m_pinValue = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_pin = nullptr;
    QWidget* m_updateStatusRow = nullptr;
    QLabel* m_updateStatusLabel = nullptr;
    QPushButton* m_scanButton = nullptr;
    QPushButton* m_checkButton = nullptr;
    QPushButton* m_localFileButton = nullptr;
};

} // namespace tavrin
