/*
 * Builds a tab of two cards: one shares an installer over Wi-Fi or sends it by Bluetooth, the
 * other fetches one from a sender or runs a local file and then ends the program. Handlers change
 * a flag or the server's state and then call refreshShare(), which derives what is shown and
 * enabled from them. Scanning, hashing and the Bluetooth copy run on the files lane and report
 * back through callbacks. A network update goes from startNetworkUpdate() through the confirmation
 * and download() to launchAndQuit(), with m_updating keeping a second one from starting meanwhile.
 */
#include "app_installer_tab.h"

#include "core/wording.h"

#include "busy_text_button.h"
#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/kervo_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/snack_bar.h"
#include "features/data_transfer/widgets/installer_parts.h"
#include "features/data_transfer/widgets/transfer_texts.h"
#include "features/data_transfer/services/bluetooth_transfer_service.h"
#include "features/data_transfer/services/installer_transfer_client.h"
#include "features/data_transfer/services/installer_transfer_server.h"
#include "qr_code_view.h"
#include "transfer_qr_scanner_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Counts 1024 * 1024 bytes as one megabyte and keeps one decimal, so 1572864 bytes give "1.5".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

// The content of an exception_ptr can be read only by rethrowing it. The pointer must not be null,
// as std::rethrow_exception() requires an exception to throw. Whatever does not derive from
// std::exception gets the general text.
QString describe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return errorText(x);
    } catch (...) {
        return AppInstallerTab::kUnknownError;
    }
}

} // namespace

using installer_parts::textLabel;

// A total below 1 leaves out the second figure, so an unknown size is not shown as 0.0. With
// 1572864 of 3145728 bytes the two figures are 1.5 and 3.0.
QString AppInstallerTab::downloadStatus(qint64 received, qint64 total)
{
    QString text = kDownloadingPrefix + megabytes(received) + kMegabytes;
    if (total >= 1)
        text += QStringLiteral(" / ") + megabytes(total) + kMegabytes;
    return text;
}

// All four texts go into one arg() call, which fills the places in a single pass. With chained
// calls, a "%1" inside the sender's file name would be taken for a place to fill.
QString AppInstallerTab::platformMismatchText(const QString& platform, const QString& fileName)
{
    return kPlatformMismatch
        .arg(indefiniteArticle(platform), platform, fileName, kThisPlatform);
}

// An empty quitApp falls back to leaving the event loop with code 0. For folders, nullopt selects
// the default search, while an empty list is passed on as it is. The server and the client are
// children of the tab, so Qt deletes them with it.
AppInstallerTab::AppInstallerTab(QWidget* parent, std::optional<QStringList> folders, std::function<void()> quitApp)
    : QWidget(parent),
      m_quitApp(quitApp ? std::move(quitApp) : [] { QCoreApplication::exit(0); }),
      m_server(new InstallerTransferServer(this)),
      m_client(new InstallerTransferClient(this))
{
    setObjectName(QStringLiteral("appInstallerTab"));
    // Must be set before buildShareCard(), which puts the version and build number into the card's
    // title.
    m_version = AppInstallerService::getCurrentAppVersion();
    m_updatesFolder = QDir::temp().filePath(QStringLiteral("updates"));
    // Each text the server posts replaces the current status line, including the one
    // shareViaWifi() sets while it prepares. The full refresh also picks up a change in the
    // server's connection info.
    connect(m_server, &InstallerTransferServer::statusPosted, this, [this](const QString& text) {
        m_shareStatus = text;
        refreshShare();
    });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_cards = new QBoxLayout(QBoxLayout::TopToBottom);
    m_cards->setSpacing(16);
    m_cards->addWidget(buildShareCard(), 1, Qt::AlignTop);
    m_cards->addWidget(buildUpdateCard(), 1, Qt::AlignTop);
    root->addLayout(m_cards);
    root->addStretch();
    // Possible only now that both cards exist, because refreshShare() also touches the buttons of
    // the update card. The share buttons stay blocked until showInstallers() sets m_scanned.
    refreshShare();

    // Looking through the folders touches the disk: on the files lane, the chips follow.
    QPointer<AppInstallerTab> self(this);
    // The worker holds its own copy of the folder list and touches no member of the tab. Both
    // callbacks end in showInstallers(), so a failed scan also unblocks the share buttons instead
    // of leaving them waiting.
    async::run(Lane::Files, this,
        [folders] {
            return folders ? AppInstallerService::discoverBuiltInInstallers(*folders)
                           : AppInstallerService::discoverBuiltInInstallers();
        },
        [self](QList<BuiltInInstaller> found) {
            if (self)
                self->showInstallers(std::move(found));
        },
        [self](const QString&) {
            // An unreadable folder holds no installer to offer.
            if (self)
                self->showInstallers({});
        });
}

// The server is a child object and would be deleted only in the base class destructor, when the
// members of this class are already gone. Ending the share here happens while m_shareStatus and
// the other members used by the statusPosted handler still exist.
AppInstallerTab::~AppInstallerTab()
{
    m_server->closeStatusStream();
    m_server->stop();
}

// The cards stand side by side from exactly kSideBySideWidth upwards and are stacked below it.
// Only the layout's direction changes; the widgets stay the same.
void AppInstallerTab::resizeEvent(QResizeEvent* event)
{
    m_cards->setDirection(width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QWidget::resizeEvent(event);
}

// Fills the area that buildShareCard() left empty, with either a notice or one chip per installer.
// It adds to the layout without removing anything, so it is meant to run once per tab, when the
// scan ends.
void AppInstallerTab::showInstallers(QList<BuiltInInstaller> found)
{
    m_installers = std::move(found);
    // The first installer is preselected; -1 stands for none, and the share handlers test for it
    // before they index the list.
    m_selected = m_installers.isEmpty() ? -1 : 0;
    // Set for an empty result too: the buttons become usable, and pressing one then explains that
    // there is nothing to share.
    m_scanned = true;
    auto* area = static_cast<QVBoxLayout*>(m_installerArea->layout());
    if (m_installers.isEmpty()) {
        auto* info = DialogParts::box(m_installerArea);
        auto* infoLayout = new QHBoxLayout(info);
        auto* icon = new QLabel(info);
        icon->setPixmap(kervoIconPixmap(KervoIcon::Info, kervoColor(KervoColors::brandBlue), 20));
        infoLayout->addWidget(icon, 0, Qt::AlignTop);
        infoLayout->addWidget(textLabel(kNoInstallerInfo, QString(), QStringLiteral("noInstallerInfo"), info), 1);
        area->addWidget(info);
    } else {
        m_chips = new QWidget(m_installerArea);
        m_chips->setObjectName(QStringLiteral("installerChips"));
        KervoTheme::setRole(m_chips, QStringLiteral("installerChips"));
        auto* chipRow = new QVBoxLayout(m_chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        m_chipGroup = new QButtonGroup(this);
        m_chipGroup->setExclusive(true);
        // The loop index serves as the chip's position, its object name and its button id. The
        // idClicked handler stores that id in m_selected unchanged, so the chips must keep the
        // order of m_installers.
        for (int i = 0; i < m_installers.size(); ++i) {
            const BuiltInInstaller& installer = m_installers[i];
            const QString full = installer.label + QStringLiteral(" (") + installer.fileName + QLatin1Char(')');
            auto* chip = new installer_parts::ElidingChip(full, m_chips);
            chip->setObjectName(QStringLiteral("installerChip%1").arg(i));
            chip->setCheckable(true);
            chip->setChecked(i == m_selected);
            chip->setProperty("chip", true);
            chip->setIcon(kervoIcon(installer.platform == QLatin1String("android") ? KervoIcon::Phone
                                                                                     : KervoIcon::Desktop,
                                    kervoColor(KervoColors::brandBlue), 18));
            chip->setToolTip(full);
            m_chipGroup->addButton(chip, i);
            chipRow->addWidget(chip, 0, Qt::AlignLeft);
        }
        connect(m_chipGroup, &QButtonGroup::idClicked, this, [this](int id) { m_selected = id; });
        area->addWidget(m_chips);
    }
    refreshShare();
}

// Holds two panels, m_idleShare with the start buttons and m_activeShare with the QR code, address
// and PIN. Both are created here once and refreshShare() shows exactly one of them, depending on
// whether the server has connection info. The installer area stays empty until the scan reports.
QWidget* AppInstallerTab::buildShareCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("installerShareCard"));
    KervoTheme::makeCard(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    m_shareTitle = textLabel(kShareTitle.arg(m_version.version, m_version.buildNumber),
                             QStringLiteral("title"), QStringLiteral("installerShareTitle"), card);
    layout->addWidget(m_shareTitle);
    layout->addWidget(textLabel(kShareNote,
                                QStringLiteral("caption"), QString(), card));

    m_installerArea = new QWidget(card);
    auto* area = new QVBoxLayout(m_installerArea);
    area->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_installerArea);

    m_idleShare = new QWidget(card);
    auto* idle = new QVBoxLayout(m_idleShare);
    idle->setContentsMargins(0, 0, 0, 0);
    m_shareButton = new BusyTextButton(kShareViaWifi, TransferTexts::kPreparing, m_idleShare);
    m_shareButton->setObjectName(QStringLiteral("shareInstallerButton"));
    m_bluetoothButton = new BusyTextButton(TransferTexts::kSendViaBluetooth, kOpeningBluetooth, m_idleShare);
    m_bluetoothButton->setObjectName(QStringLiteral("sendInstallerBluetoothButton"));
    KervoTheme::makeOutlined(m_bluetoothButton);
    idle->addWidget(m_shareButton);
    idle->addWidget(m_bluetoothButton);
    layout->addWidget(m_idleShare);
    connect(m_shareButton, &QPushButton::clicked, this, &AppInstallerTab::shareViaWifi);
    connect(m_bluetoothButton, &QPushButton::clicked, this, &AppInstallerTab::sendViaBluetooth);

    m_activeShare = new QWidget(card);
    auto* active = new QVBoxLayout(m_activeShare);
    active->setContentsMargins(0, 0, 0, 0);
    m_qr = new QrCodeView(190, m_activeShare);
    m_qr->setObjectName(QStringLiteral("installerQr"));
    active->addWidget(m_qr, 0, Qt::AlignHCenter);
    active->addWidget(textLabel(kQrHint,
                                QStringLiteral("caption"), QStringLiteral("installerQrHint"), m_activeShare));
    auto* rows = new QFormLayout;
    m_urlValue = textLabel(QString(), QString(), QStringLiteral("installerUrl"), m_activeShare);
    m_urlValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pinValue = textLabel(QString(), QStringLiteral("section"), QStringLiteral("installerPin"), m_activeShare);
    rows->addRow(textLabel(kUrl, QStringLiteral("caption"), QString(), m_activeShare), m_urlValue);
    rows->addRow(textLabel(TransferTexts::kPin, QStringLiteral("caption"), QString(), m_activeShare), m_pinValue);
    active->addLayout(rows);
    auto* stop = new QPushButton(kStopSharing, m_activeShare);
    stop->setObjectName(QStringLiteral("stopSharingInstallerButton"));
    KervoTheme::makeDanger(stop);
    active->addWidget(stop);
    connect(stop, &QPushButton::clicked, this, &AppInstallerTab::stopSharing);
    layout->addWidget(m_activeShare);

    m_statusLabel = textLabel(QString(), QStringLiteral("caption"), QStringLiteral("installerShareStatus"), card);
    layout->addWidget(m_statusLabel);
    return card;
}

// Offers four ways to an installer: scanning a code, typing the sender's details, receiving by
// Bluetooth and picking a file. The first two meet in startNetworkUpdate(); the Bluetooth button
// only opens the system's receive window, and the received file is not followed up here.
QWidget* AppInstallerTab::buildUpdateCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("installerUpdateCard"));
    KervoTheme::makeCard(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(textLabel(kUpdateTitle, QStringLiteral("title"),
                                QStringLiteral("installerUpdateTitle"), card));
    layout->addWidget(textLabel(kUpdateNote,
                                QStringLiteral("caption"), QString(), card));
    m_scanButton = new QPushButton(kScanInstallerQr, card);
    m_scanButton->setObjectName(QStringLiteral("scanInstallerQrButton"));
    KervoTheme::makeOutlined(m_scanButton);
    layout->addWidget(m_scanButton);

    m_host = new QLineEdit(card);
    m_host->setObjectName(QStringLiteral("installerHostField"));
    m_host->setPlaceholderText(QStringLiteral("192.168.x.x"));
    m_port = new QLineEdit(card);
    m_port->setObjectName(QStringLiteral("installerPortField"));
    m_port->setPlaceholderText(QStringLiteral("54321"));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_pin = new QLineEdit(card);
    m_pin->setObjectName(QStringLiteral("installerPinField"));
    m_pin->setPlaceholderText(QStringLiteral("123456"));
    m_pin->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* fields = new QFormLayout;
    fields->addRow(textLabel(TransferTexts::kSenderIp, QStringLiteral("caption"), QString(), card), m_host);
    fields->addRow(textLabel(TransferTexts::kPort, QStringLiteral("caption"), QString(), card), m_port);
    fields->addRow(textLabel(TransferTexts::kPin, QStringLiteral("caption"), QString(), card), m_pin);
    layout->addLayout(fields);

    m_updateStatusRow = new QWidget(card);
    auto* statusRow = new QHBoxLayout(m_updateStatusRow);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(new BusySpinner(20, 2.4, m_updateStatusRow));
    m_updateStatusLabel = textLabel(QString(), QStringLiteral("caption"), QStringLiteral("installerUpdateStatus"), m_updateStatusRow);
    statusRow->addWidget(m_updateStatusLabel, 1);
    // Hidden until setUpdateStatus() gets a text, so the spinner does not turn while nothing is
    // going on.
    m_updateStatusRow->hide();
    layout->addWidget(m_updateStatusRow);

    m_checkButton = new QPushButton(kCheckAndUpdate, card);
    m_checkButton->setObjectName(QStringLiteral("checkInstallerUpdateButton"));
    layout->addWidget(m_checkButton);
    layout->addWidget(DialogParts::divider(card));
    auto* listen = new QPushButton(kListenBluetooth, card);
    listen->setObjectName(QStringLiteral("listenBluetoothInstallerButton"));
    KervoTheme::makeOutlined(listen);
    layout->addWidget(listen);
    m_localFileButton = new QPushButton(kInstallLocalFile, card);
    m_localFileButton->setObjectName(QStringLiteral("installLocalFileButton"));
    KervoTheme::makeOutlined(m_localFileButton);
    layout->addWidget(m_localFileButton);

    connect(m_scanButton, &QPushButton::clicked, this, [this] {
        // The predicate tells the scanner which texts count as a hit, so a QR code of some other
        // kind is not accepted as an installer's address.
        auto* dialog = new TransferQrScannerDialog(
            [](const QString& t) { return InstallerConnectionInfo::tryParseQr(t).has_value(); }, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            // This result() gives the scanned text, or nothing, rather than QDialog's usual
            // integer code. A dialog closed without a scan therefore ends at the check below.
            const std::optional<QString> text = dialog->result();
            const auto info = text ? InstallerConnectionInfo::tryParseQr(*text) : std::nullopt;
            if (!info || m_updating)
                return;
            // The fields take over the scanned values, so after a failure the user can try again
            // with the check button without another scan.
            m_host->setText(info->host);
            m_port->setText(QString::number(info->port));
            m_pin->setText(info->pin);
            startNetworkUpdate(*info);
        });
        dialog->open();
    });
    connect(m_checkButton, &QPushButton::clicked, this, [this] {
        const QString host = m_host->text().trimmed();
        bool ok = false;
        // Text that is not a whole decimal number becomes port 0 and fails the check below:
        // "54321" passes, while "54321x" or an empty field leads to kInvalidEntry.
        int port = m_port->text().trimmed().toInt(&ok, 10);
        if (!ok)
            port = 0;
        const QString pin = m_pin->text().trimmed();
        if (host.isEmpty() || port <= 0 || pin.isEmpty()) {
            showError(kInvalidEntry);
            return;
        }
        startNetworkUpdate({host, port, pin});
    });
    connect(listen, &QPushButton::clicked, this, [this] {
        try {
            BluetoothTransferService::openWindowsBluetoothReceive();
            showInfo(TransferTexts::kBluetoothReceiveOpened);
        } catch (const std::exception& e) {
            showError(TransferTexts::kBluetoothReceiveFailedPrefix + errorText(e));
        }
    });
    connect(m_localFileButton, &QPushButton::clicked, this, &AppInstallerTab::installFromFile);
    return card;
}

// Brings the widgets in line with the state and changes no state itself, so it can be called at
// any time after both cards are built. Code that changes m_preparing, m_bluetoothBusy, m_scanned,
// m_updating, m_shareStatus or the server's state has to call it afterwards, or the tab keeps
// showing the old situation.
void AppInstallerTab::refreshShare()
{
    const std::optional<InstallerConnectionInfo> info = m_server->connectionInfo();
    m_idleShare->setVisible(!info);
    m_activeShare->setVisible(info.has_value());
    if (info) {
        m_qr->setText(info->toQrUrl());
        m_urlValue->setText(info->toQrUrl());
        m_pinValue->setText(info->pin);
    }
    // The chips exist only once a scan has found something. They are locked while a share is
    // prepared or running, so the marked chip stays the one being served.
    if (m_chips)
        m_chips->setEnabled(!info && !m_preparing);
    m_shareButton->setBlocked(!m_scanned);
    m_bluetoothButton->setBlocked(!m_scanned);
    m_shareButton->setBusy(m_preparing);
    m_bluetoothButton->setBusy(m_bluetoothBusy);
    m_statusLabel->setText(m_shareStatus);
    m_statusLabel->setVisible(!m_shareStatus.isEmpty());
    m_scanButton->setEnabled(!m_updating);
    m_checkButton->setEnabled(!m_updating);
    m_localFileButton->setEnabled(!m_updating);
}

// Starts a share in two steps: the checksum is computed on the files lane, then the server is
// started with it from the callback. The QR panel appears through refreshShare() once the server
// reports its connection info.
void AppInstallerTab::shareViaWifi()
{
    // The file is looked up again because it may have been moved or deleted since the scan. The
    // index test has to come first, as -1 must not reach the list.
    if (m_selected < 0 || !QFileInfo(m_installers[m_selected].file).isFile()) {
        showError(kNoInstallerToShare);
        return;
    }
    // A copy, because the callback needs the installer after this method has returned.
    const BuiltInInstaller installer = m_installers[m_selected];
    m_preparing = true;
    m_shareStatus = kPreparing;
    refreshShare();
    // Hashing a large installer takes seconds: it runs on the files lane under the spinner.
    const QString path = installer.file;
    // Used for a failed checksum and for a server that does not start, so both clear the busy
    // state and the status line in the same way.
    auto failed = [this](const QString& message) {
        m_preparing = false;
        m_shareStatus.clear();
        showError(kShareFailedPrefix + message);
        refreshShare();
    };
    async::run(Lane::Files, this, [path] { return AppInstallerService::computeSha256(path); },
        [this, installer, failed](QString sha256) {
            try {
                // start() can throw, for instance when no port can be bound. The exception is
                // caught here and turned into the same message as a failed checksum.
                m_server->start(m_version.version, m_version.buildNumber, installer.fileName, installer.file, sha256);
                m_preparing = false;
            } catch (const std::exception& e) {
                failed(errorText(e));
                return;
            }
            refreshShare();
        },
        failed);
}

// Works like shareViaWifi() but has its own busy flag, so a Wi-Fi share and a Bluetooth copy do
// not block each other. The callbacks reach the tab through a QPointer, since it may be closed
// before a long copy ends.
void AppInstallerTab::sendViaBluetooth()
{
    if (m_selected < 0 || !QFileInfo(m_installers[m_selected].file).isFile()) {
        showError(kNoInstallerForBluetooth);
        return;
    }
    // Guards against a second copy of the same run while the first is still working.
    if (m_bluetoothBusy)
        return;
    const BuiltInInstaller installer = m_installers[m_selected];
    m_bluetoothBusy = true;
    refreshShare();
    // The copy of an installer runs to hundreds of megabytes: never on this thread.
    QPointer<AppInstallerTab> self(this);
    const QString file = installer.file;
    const QString fileName = installer.fileName;
    async::run(Lane::Files, this, [file, fileName] { AppInstallerService::sendInstallerViaBluetooth(file, fileName); },
        [self] {
            if (!self)
                return;
            self->m_bluetoothBusy = false;
            self->refreshShare();
            self->showInfo(TransferTexts::kBluetoothSendOpened);
        },
        [self](const QString& message) {
            if (!self)
                return;
            self->m_bluetoothBusy = false;
            self->refreshShare();
            self->showError(TransferTexts::kBluetoothFailedPrefix + message);
        });
}

// The server stops first because refreshShare() asks it whether a share is running. The status is
// cleared after that, so a text posted during stop() does not remain on the card.
void AppInstallerTab::stopSharing()
{
    m_server->stop();
    m_shareStatus.clear();
    refreshShare();
}

// An empty text hides the whole row, spinner included; callers pass {} to end the progress
// display.
void AppInstallerTab::setUpdateStatus(const QString& text)
{
    m_updateStatusLabel->setText(text);
    m_updateStatusRow->setVisible(!text.isEmpty());
}

// First half of a network update: it fetches only the manifest, so platform and version can be
// judged before the large download. The callbacks take their own copy of info, as the caller's
// object may be gone by the time they run.
void AppInstallerTab::startNetworkUpdate(const InstallerConnectionInfo& info)
{
    m_updating = true;
    setUpdateStatus(kChecking.arg(info.host).arg(info.port));
    refreshShare();
    QPointer<AppInstallerTab> self(this);
    m_client->fetchInstallerInfo(
        info,
        [self, info](InstallerManifest manifest) {
            if (!self)
                return;
            // The flag is released before the user is asked, so the buttons work again while the
            // confirmation is open. download() sets it anew.
            self->m_updating = false;
            self->setUpdateStatus({});
            self->refreshShare();
            // An installer for another platform could not run here, so the update ends before the
            // user is asked to confirm anything.
            if (manifest.platform != kThisPlatform) {
                self->showError(platformMismatchText(manifest.platform, manifest.filename));
                return;
            }
            self->confirmAndDownload(info, manifest);
        },
        [self](std::exception_ptr e) {
            if (!self)
                return;
            self->m_updating = false;
            self->setUpdateStatus({});
            self->refreshShare();
            self->showError(kUpdateFailedPrefix + describe(e));
        });
}

// Another update may have started while the question was open, since m_updating is off during that
// time. The answer is therefore acted on only if the tab still exists and no update is running.
void AppInstallerTab::confirmAndDownload(const InstallerConnectionInfo& info, const InstallerManifest& manifest)
{
    QPointer<AppInstallerTab> self(this);
    InstallConfirmDialog::ask(this, m_version, manifest, [self, info, manifest] {
        if (self && !self->m_updating)
            self->download(info, manifest);
    });
}

// Second half of a network update. m_updating stays set from here until the download fails or
// launchAndQuit() resets it.
void AppInstallerTab::download(const InstallerConnectionInfo& info, const InstallerManifest& manifest)
{
    // The name comes from the sender, so only its last part is used and folders in it do not
    // choose where the file goes. "tools\setup.exe" becomes "setup.exe", while "tools/" leaves an
    // empty name and is refused, as are "." and "..".
    QString name = manifest.filename;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        showError(kNoUsableFile);
        return;
    }
    m_updating = true;
    setUpdateStatus(kDownloadingFile.arg(name));
    refreshShare();
    QPointer<AppInstallerTab> self(this);
    m_client->downloadInstallerToFile(
        info, QDir(m_updatesFolder).filePath(name), manifest.sha256,
        [self](qint64 received, qint64 total) {
            if (self)
                self->setUpdateStatus(downloadStatus(received, total));
        },
        [self](QString path) {
            if (!self)
                return;
            // m_updating is deliberately still set at this point: launchAndQuit() clears it on
            // success and on failure alike.
            self->setUpdateStatus(kLaunching);
            self->launchAndQuit(path, kWindowsInstallerLaunched, kUpdateFailedPrefix);
        },
        [self](std::exception_ptr e) {
            if (!self)
                return;
            self->m_updating = false;
            self->setUpdateStatus({});
            self->refreshShare();
            self->showError(kUpdateFailedPrefix + describe(e));
        });
}

// A cancelled file dialog returns no path and leaves the tab as it was. The chosen file is started
// where it lies, without the platform check of a network update.
void AppInstallerTab::installFromFile()
{
    const std::optional<QString> path = plugins().filePicker().openFile(
        this, kSelectInstaller, kInstallerFilter);
    if (!path)
        return;
    launchAndQuit(*path, kInstallerLaunched, kCouldNotLaunchPrefix);
}

// Common end of the network update and the local file; the callers differ only in the texts they
// pass. If the launch throws, the program keeps running and the tab is ready for another try.
void AppInstallerTab::launchAndQuit(const QString& path, const QString& message, const QString& failurePrefix)
{
    try {
        AppInstallerService::launchInstaller(path);
    } catch (const std::exception& e) {
        m_updating = false;
        setUpdateStatus({});
        refreshShare();
        showError(failurePrefix + errorText(e));
        return;
    }
    // The tab is usable again for the second before the program ends. The timer is bound to the
    // tab, so quit does not run if the tab is destroyed first.
    m_updating = false;
    setUpdateStatus({});
    refreshShare();
    showInfo(message);
    // The installer replaces this program: give the message a moment, then end with code 0.
    QTimer::singleShot(1000, this, [quit = m_quitApp] { quit(); });
}

void AppInstallerTab::showError(const QString& text) { SnackBar::show(this, text, SnackBar::Kind::Error); }
void AppInstallerTab::showInfo(const QString& text) { SnackBar::show(this, text, SnackBar::Kind::Info); }

} // namespace tavrin
