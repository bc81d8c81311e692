#pragma once

#include <QWidget>

#include <functional>

class QTabWidget;

namespace tavrin {

class TaskProgressStrip;
class TransferPage;
class WifiReceiveCard;
class WifiShareCard;

// Moves the shop's data between devices: a share on the local network behind a PIN and QR
// code, the Windows Bluetooth wizard, a backup file, and the app installer tab. Each tab owns
// its work; the screen holds what they share: the scope bar, the progress strip and the tabs.
class DataTransferScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Offline Data Transfer");
    static inline const QString kWifiTab = QStringLiteral("Wi-Fi / Hotspot");
    static inline const QString kBluetoothTab = QStringLiteral("Bluetooth");
    static inline const QString kBackupTab = QStringLiteral("Backup File (.tvrn)");
    static inline const QString kInstallerTab = QStringLiteral("App Installer & Update");
    // The side-by-side breakpoint of the Wi-Fi cards.
    static constexpr int kSideBySideWidth = 820;

    explicit DataTransferScreen(QWidget* parent = nullptr);
    ~DataTransferScreen() override;

    // Shows the screen over the whole window of `from`; `onClosed` runs when the user leaves it
    // (the settings screen reloads then).
    static DataTransferScreen* open(QWidget* from, std::function<void()> onClosed);

    TaskProgressStrip* progressStrip() const { return m_progress; }
    WifiShareCard* shareCard() const { return m_shareCard; }
    WifiReceiveCard* receiveCard() const { return m_receiveCard; }

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWifiTab();

    TransferPage* m_page = nullptr;
    TaskProgressStrip* m_progress = nullptr;
    QTabWidget* m_tabs = nullptr;
    WifiShareCard* m_shareCard = nullptr;
    WifiReceiveCard* m_receiveCard = nullptr;
};

} // namespace tavrin
