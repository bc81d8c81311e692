/*
 * Declares a tab with a share card and an update card, along with the fixed texts and the state it
 * keeps between events. A share can go out over Wi-Fi or Bluetooth. A network update passes
 * through signatures that ask for more at each stage: first the connection details, then also the
 * sender's manifest, and last the path of a file to launch. Each kind of work has its own flag,
 * and the list of built-in installers is filled by a scan that reports back later.
 */
#pragma once

#include "core/platform/app_version.h"
#include "features/data_transfer/models/installer_connection_info.h"
#include "features/data_transfer/models/installer_manifest.h"
#include "features/data_transfer/services/app_installer_service.h"

#include <QWidget>

#include <functional>
#include <optional>

// Only pointers to these Qt classes appear below, so naming them is enough; code that calls their
// methods must include the real headers.
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

// Named only, like the Qt classes above. Even server() compiles with just this, since binding a
// reference to a dereferenced pointer does not need the full type.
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
    // Being inline, these strings are defined once for the whole program although many files may
    // include the header. They may be set up during static initialisation, so another global's
    // constructor must not count on them being ready.
    static inline const QString kTabTitle = QStringLiteral("App Installer & Update");
    static inline const QString kNoInstallerInfo = QStringLiteral(
        "No built-in installer bundled yet. Run scripts/build_release.ps1 to bundle installers inside the app.");
    static inline const QString kNoInstallerToShare = QStringLiteral(
        "No built-in installer found. Build a release with scripts/build_release.ps1 to bundle installers inside the app.");
    static inline const QString kNoInstallerForBluetooth = QStringLiteral("No built-in installer found on this device.");
    static inline const QString kPreparing = QStringLiteral("Computing SHA-256 & starting local server...");
    static inline const QString kShareFailedPrefix = QStringLiteral("Failed to share installer: ");
    static inline const QString kInvalidEntry = QStringLiteral("Enter a valid IP, Port, and 6-digit PIN.");
    // QString comparison with == respects case, so a platform name compared with this one must be
    // lower case too, or be compared case-insensitively.
    static inline const QString kThisPlatform = QStringLiteral("windows");
    // The markers are for QString::arg(). The values 1.0.0 and 2, filled in that order, give
    // "Share Tavrin Installer (v1.0.0+2)".
    static inline const QString kShareTitle = QStringLiteral("Share Tavrin Installer (v%1+%2)");
    static inline const QString kShareNote = QStringLiteral(
        "Share the app installer over Wi-Fi/Hotspot (works even for new phones via browser!) or Bluetooth.");
    static inline const QString kShareViaWifi = QStringLiteral("Share via Wi-Fi / Hotspot (QR)");
    static inline const QString kOpeningBluetooth = QStringLiteral("Opening Bluetooth...");
    static inline const QString kQrHint = QStringLiteral(
        "Scan with a phone camera/browser (for new devices) OR with Tavrin (for in-app update).");
    static inline const QString kUrl = QStringLiteral("URL");
    static inline const QString kStopSharing = QStringLiteral("Stop Sharing Installer");
    static inline const QString kUpdateTitle = QStringLiteral("In-App Offline Update (This Device)");
    static inline const QString kUpdateNote = QStringLiteral(
        "Pull a newer Tavrin installer from another device on Wi-Fi/Hotspot or install a file received via Bluetooth.");
    static inline const QString kScanInstallerQr = QStringLiteral("Scan Installer QR Code");
    static inline const QString kCheckAndUpdate = QStringLiteral("Check && Update via Wi-Fi"); // "&&" shows one "&"
    static inline const QString kListenBluetooth = QStringLiteral("Listen for Bluetooth Installer");
    static inline const QString kInstallLocalFile = QStringLiteral("Install from Received Bluetooth / Local File");
    // Chained arg() calls replace the lowest-numbered marker still in the text, so a first value
    // that itself contains "%2" would be changed by the next call. Passing both strings to one
    // arg(a, b) call avoids that.
    static inline const QString kChecking = QStringLiteral("Checking installer on %1:%2...");
    static inline const QString kUpdateFailedPrefix = QStringLiteral("Update failed: ");
    static inline const QString kNoUsableFile = QStringLiteral("Update failed: the sender named no usable installer file.");
    static inline const QString kDownloadingFile = QStringLiteral("Downloading %1...");
    static inline const QString kLaunching = QStringLiteral("Launching installer...");
    static inline const QString kWindowsInstallerLaunched =
        QStringLiteral("Windows installer launched. Closing Tavrin to update...");
    static inline const QString kInstallerLaunched = QStringLiteral("Installer launched. Closing Tavrin to update...");
    static inline const QString kCouldNotLaunchPrefix = QStringLiteral("Could not launch installer: ");
    static inline const QString kSelectInstaller = QStringLiteral("Select Received Installer (.apk or .exe)");
    static inline const QString kInstallerFilter = QStringLiteral("Installers (*.exe *.msi)");
    static inline const QString kPlatformMismatch =
        QStringLiteral("Platform mismatch: Sender is sharing %1 %2 installer (%3), but this device is %4.");
    static inline const QString kUnknownError = QStringLiteral("Unknown error");
    // The spaces at the end of this prefix and at the start of kMegabytes belong to the texts, so
    // the pieces join directly: "Downloading: " + "1.5" + " MB".
    static inline const QString kDownloadingPrefix = QStringLiteral("Downloading: ");
    static inline const QString kMegabytes = QStringLiteral(" MB");
    static constexpr int kSideBySideWidth = 820;

    // `folders` overrides where built-in installers are looked for; `quitApp` ends the program
    // (exit code 0) after an installer was started.
    explicit AppInstallerTab(QWidget* parent = nullptr, std::optional<QStringList> folders = std::nullopt,
                             std::function<void()> quitApp = {});
    // Only declared here, so that its body can use the full types this header merely names.
    ~AppInstallerTab() override;

    // Dereferences m_server without a check, so the constructor has to set it before anyone can
    // call this.
    InstallerTransferServer& server() { return *m_server; }
    // Stores the path as given; it is neither checked nor created here.
    void setUpdatesFolder(const QString& folder) { m_updatesFolder = folder; }
    bool isUpdating() const { return m_updating; }
    // The built-in installers were looked for (on the files lane) and are shown.
    bool hasScanned() const { return m_scanned; }
    QString shareStatus() const { return m_shareStatus; }

    // "Downloading: 1.5 MB / 3.0 MB" (without the total when it is below 1 byte).
    static QString downloadStatus(qint64 received, qint64 total);
    // Static, so it cannot read the tab's state and can be called without building a widget.
    static QString platformMismatchText(const QString& platform, const QString& fileName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildShareCard();
    QWidget* buildUpdateCard();
    void refreshShare();
    // Takes the list by value, so a caller can move a finished scan in and the body can keep it
    // without another copy.
    void showInstallers(QList<BuiltInInstaller> found);
    void shareViaWifi();
    void sendViaBluetooth();
    void stopSharing();
    // Needs only the connection details. confirmAndDownload() and download() also take the
    // manifest, so it must have been obtained before either can be called.
    void startNetworkUpdate(const InstallerConnectionInfo& info);
    void confirmAndDownload(const InstallerConnectionInfo& info, const InstallerManifest& manifest);
    void download(const InstallerConnectionInfo& info, const InstallerManifest& manifest);
    void installFromFile();
    // The caller supplies both the success message and the failure prefix, so the wording can
    // differ with where the installer came from.
    void launchAndQuit(const QString& path, const QString& message, const QString& failurePrefix);
    void setUpdateStatus(const QString& text);
    void showError(const QString& text);
    void showInfo(const QString& text);

    AppVersion m_version{QStringLiteral("1.0.0"), QStringLiteral("2")};
    QList<BuiltInInstaller> m_installers;
    // -1 is not a valid QList index, so it must be ruled out before the value is used to read
    // m_installers.
    int m_selected = -1;
    bool m_preparing = false;
    bool m_bluetoothBusy = false;
    bool m_updating = false;
    QString m_shareStatus;
    QString m_updatesFolder;
    // The constructor's default is an empty std::function, and calling an empty one throws
    // std::bad_function_call. It must be tested or replaced before it is called.
    std::function<void()> m_quitApp;

    // Unlike the widget pointers below, these two have no null default; until the constructor sets
    // them their values are undefined.
    InstallerTransferServer* m_server;
    InstallerTransferClient* m_client;

    // Kept as a plain QBoxLayout, whose direction can be switched at run time, so the cards can
    // change between side by side and stacked without being rebuilt.
    QBoxLayout* m_cards = nullptr;
    QLabel* m_shareTitle = nullptr;
    QWidget* m_installerArea = nullptr;
    QWidget* m_chips = nullptr;
    // Tells "not looked yet" apart from "looked and found nothing", since m_installers is empty in
    // both cases.
    bool m_scanned = false;
    // A QButtonGroup does not own its buttons; they belong to their parent widget and leave the
    // group when they are deleted.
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
    // The field holds text, so a PIN such as 004217 keeps its leading zeros as long as it is not
    // turned into a number.
    QLineEdit* m_pin = nullptr;
    QWidget* m_updateStatusRow = nullptr;
    QLabel* m_updateStatusLabel = nullptr;
    QPushButton* m_scanButton = nullptr;
    QPushButton* m_checkButton = nullptr;
    QPushButton* m_localFileButton = nullptr;
};

} // namespace tavrin
