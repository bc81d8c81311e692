#include "data_transfer_screen.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/data_transfer/screens/installer_tab_slot.h"
#include "features/data_transfer/services/bluetooth_transfer_service.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/services/local_transfer_server.h"
#include "features/data_transfer/widgets/busy_text_button.h"
#include "features/data_transfer/widgets/merge_dialogs.h"
#include "features/data_transfer/widgets/qr_code_view.h"
#include "features/data_transfer/widgets/transfer_qr_scanner_dialog.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QUuid>

namespace tavrin {

namespace {

const QString kScopeLabel = QStringLiteral("Export Scope:");
const QString kFullData = QStringLiteral("Full Data");
const QString kCatalogOnly = QStringLiteral("Catalog Only");
const QString kIncludeSettings = QStringLiteral("Include Store & Payment QR Settings");
const QString kSendTitle = QStringLiteral("Send Data (Same Wi-Fi or Hotspot)");
const QString kSendNote = QStringLiteral(
    "No internet required. Connect both devices to the same Wi-Fi or a phone hotspot, then share the QR code.");
const QString kStartSharing = QStringLiteral("Start Sharing");
const QString kPreparing = QStringLiteral("Preparing...");
const QString kStopSharing = QStringLiteral("Stop Sharing");
const QString kReceiveTitle = QStringLiteral("Receive Data (Merge Mode)");
const QString kReceiveNote = QStringLiteral(
    "Scan the sender's QR code or enter the IP, Port, and PIN below. Existing data on this device is kept.");
const QString kScanSender = QStringLiteral("Scan Sender QR Code");
const QString kOrManually = QStringLiteral("OR ENTER MANUALLY");
const QString kSenderIp = QStringLiteral("Sender IP");
const QString kPort = QStringLiteral("Port");
const QString kPin = QStringLiteral("6-Digit PIN");
const QString kConnectMerge = QStringLiteral("Connect & Merge");
const QString kBtSendTitle = QStringLiteral("Send via Bluetooth");
const QString kBtSendNote = QStringLiteral(
    "Packages your data into a .tvrn bundle and opens Windows Bluetooth File Transfer to send it to a paired "
    "Android phone or PC.");
const QString kBtPreparing = QStringLiteral("Preparing Bluetooth Bundle...");
const QString kBtReceiveTitle = QStringLiteral("Receive via Bluetooth (Merge Mode)");
const QString kBtReceiveNote = QStringLiteral(
    "1. Click \"Listen for Bluetooth File\" to accept the incoming .tvrn file.\n"
    "2. Once saved, click \"Import Received .tvrn File\" below to merge it.");
const QString kBtListen = QStringLiteral("1. Listen for Bluetooth File");
const QString kBtImport = QStringLiteral("2. Import Received .tvrn File");
const QString kExportTitle = QStringLiteral("Export Offline Backup (.tvrn)");
const QString kExportNote = QStringLiteral(
    "Creates a single portable .tvrn archive containing your database records, settings, and product images. "
    "Copy it via USB, SD card, or flash drive.");
const QString kExportButton = QStringLiteral("Export .tvrn File");
const QString kExporting = QStringLiteral("Exporting...");
const QString kImportTitle = QStringLiteral("Import Offline Backup (.tvrn) \u2014 Merge Mode");
const QString kImportNote = QStringLiteral(
    "Select a .tvrn file from another device. New records are added and matching products/partners are updated "
    "without erasing existing data.");
const QString kImportButton = QStringLiteral("Import .tvrn File");
const QString kImporting = QStringLiteral("Importing...");
const QString kBundleExtension = QStringLiteral(".tvrn");

// Buttons, boxes and tabs read "&" as a shortcut marker; the texts mean the character.
QString literal(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* plain(const QString& text, QWidget* parent, const QString& objectName = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QString tempBundlePath(const QString& purpose)
{
    return QDir::temp().filePath(QStringLiteral("tavrin_%1_%2.tvrn")
                                     .arg(purpose, QUuid::createUuid().toString(QUuid::Id128)));
}

LocalTransferClient& sharedClient()
{
    return LocalTransferClient::shared();
}

// Lays its two cards side by side from a width on, stacked (first on top) below it.
class CardsRow : public QWidget {
public:
    CardsRow(int breakpoint, QWidget* parent) : QWidget(parent), m_breakpoint(breakpoint)
    {
        m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(16);
    }
    void add(QWidget* card) { m_layout->addWidget(card, 1, Qt::AlignTop); }
    bool sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const auto direction = width() >= m_breakpoint ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
    }

private:
    int m_breakpoint;
    QBoxLayout* m_layout;
};

QWidget* scrolling(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

DataTransferScreen::DataTransferScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dataTransferScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // Laid over the window: nothing of the screen below may show through.
    KervoTheme::setRole(this, QStringLiteral("fullPage"));
    m_server = new LocalTransferServer(this);
    m_statusSubscription = connect(m_server, &LocalTransferServer::statusPosted, this, [this](const QString& text) {
        if (!alive())
            return;
        m_shareStatus = text;
        // The server ends the share itself after too many wrong PINs.
        if (!m_server->isServing()) {
            m_shareConnection.reset();
            m_shareManifest.reset();
        }
        refreshShare();
    });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 18, 24, 18);
    root->setSpacing(14);

    auto* header = new QHBoxLayout();
    auto* back = new QPushButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(kervoIcon(KervoIcon::Close, kervoColor(KervoColors::secondaryText), 20, true));
    back->setToolTip(QStringLiteral("Close"));
    back->setFixedSize(38, 38);
    KervoTheme::makeTextButton(back);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    auto* title = plain(kTitle, this, QStringLiteral("titleLabel"));
    title->setFont(KervoTheme::font(22, QFont::Bold));
    header->addWidget(title, 1);
    header->addWidget(back);
    root->addLayout(header);

    root->addWidget(buildScopeBar());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("transferTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->addTab(scrolling(buildWifiTab(), m_tabs), kWifiTab);
    m_tabs->addTab(scrolling(buildBluetoothTab(), m_tabs), kBluetoothTab);
    m_tabs->addTab(scrolling(buildBackupTab(), m_tabs), kBackupTab);
    m_tabs->addTab(createInstallerTab(m_tabs), literal(kInstallerTab));
    root->addWidget(m_tabs, 1);

    refreshShare();
    refreshReceive();
}

DataTransferScreen::~DataTransferScreen()
{
    shutDown();
}

DataTransferScreen* DataTransferScreen::open(QWidget* from, std::function<void()> onClosed)
{
    QWidget* window = from ? from->window() : nullptr;
    auto* screen = new DataTransferScreen(window);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        screen->setGeometry(window->rect());
        window->installEventFilter(screen);
    }
    connect(screen, &DataTransferScreen::closed, screen, [onClosed = std::move(onClosed)] {
        if (onClosed)
            onClosed();
    });
    screen->show();
    screen->raise();
    return screen;
}

bool DataTransferScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DataTransferScreen::closeEvent(QCloseEvent* event)
{
    shutDown();
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

void DataTransferScreen::shutDown()
{
    if (m_closed)
        return;
    m_closed = true;
    disconnect(m_statusSubscription);
    m_server->stop();
    m_server->closeStatusStream();
    if (!m_downloadPath.isEmpty())
        QFile::remove(m_downloadPath);
}

QString DataTransferScreen::downloadingText(qint64 received, qint64 total)
{
    return LocalTransferClient::downloadingText(received, total);
}

QString DataTransferScreen::withBundleExtension(const QString& path)
{
    return path.endsWith(kBundleExtension, Qt::CaseInsensitive) ? path : path + kBundleExtension;
}

TransferScope DataTransferScreen::exportScope() const
{
    return m_scopeGroup->checkedId() == 1 ? TransferScope::catalogOnly : TransferScope::full;
}

bool DataTransferScreen::includeSettings() const { return m_settingsCheck->isChecked(); }

QWidget* DataTransferScreen::buildScopeBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("scopeBar"));
    KervoTheme::makeCard(bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(plain(kScopeLabel, bar));
    m_scopeGroup = new QButtonGroup(bar);
    m_scopeGroup->setExclusive(true);
    const QString names[] = {QStringLiteral("scopeFullButton"), QStringLiteral("scopeCatalogButton")};
    const QString labels[] = {kFullData, kCatalogOnly};
    // The theme's segmented switch: the chosen scope is the filled segment.
    auto* switchFrame = new QFrame(bar);
    KervoTheme::setRole(switchFrame, QStringLiteral("segmentedSwitch"));
    auto* segments = new QHBoxLayout(switchFrame);
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(2);
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QPushButton(labels[i], switchFrame);
        segment->setObjectName(names[i]);
        segment->setCheckable(true);
        segment->setChecked(i == 0);
        segment->setProperty("segment", i == 0 ? QStringLiteral("first") : QStringLiteral("last"));
        segment->setCursor(Qt::PointingHandCursor);
        KervoTheme::setRole(segment, QStringLiteral("segment"));
        m_scopeGroup->addButton(segment, i);
        segments->addWidget(segment);
    }
    row->addWidget(switchFrame);
    m_settingsCheck = new QCheckBox(literal(kIncludeSettings), bar);
    m_settingsCheck->setObjectName(QStringLiteral("includeSettingsCheck"));
    m_settingsCheck->setChecked(true);
    row->addWidget(m_settingsCheck);
    row->addStretch(1);
    return bar;
}

QWidget* DataTransferScreen::card(const QString& title, const QString& note, QWidget* parent, const QString& objectName)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    KervoTheme::makeCard(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    auto* heading = plain(title, frame);
    heading->setFont(KervoTheme::font(17, QFont::Bold));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* noteLabel = plain(note, frame);
    noteLabel->setWordWrap(true);
    noteLabel->setProperty("kervoRole", QStringLiteral("secondary"));
    layout->addWidget(noteLabel);
    return frame;
}

QWidget* DataTransferScreen::buildWifiTab()
{
    auto* page = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(4, 14, 4, 14);
    auto* row = new CardsRow(kSideBySideWidth, page);
    row->setObjectName(QStringLiteral("wifiCards"));
    pageLayout->addWidget(row);
    pageLayout->addStretch(1);

    // Send card
    auto* send = card(kSendTitle, kSendNote, row, QStringLiteral("sendCard"));
    auto* sendLayout = static_cast<QVBoxLayout*>(send->layout());
    m_sendStack = new QStackedWidget(send);
    auto* idle = new QWidget(m_sendStack);
    auto* idleLayout = new QVBoxLayout(idle);
    idleLayout->setContentsMargins(0, 6, 0, 0);
    m_startShareButton = new BusyTextButton(kStartSharing, kPreparing, idle);
    m_startShareButton->setObjectName(QStringLiteral("startSharingButton"));
    idleLayout->addWidget(m_startShareButton);
    m_sendStack->addWidget(idle);

    auto* sharing = new QWidget(m_sendStack);
    auto* sharingLayout = new QVBoxLayout(sharing);
    sharingLayout->setContentsMargins(0, 6, 0, 0);
    sharingLayout->setSpacing(10);
    m_qr = new QrCodeView(190, sharing);
    m_qr->setObjectName(QStringLiteral("shareQrCode"));
    sharingLayout->addWidget(m_qr, 0, Qt::AlignHCenter);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    const auto addRow = [&](int r, const QString& label, QLabel*& value, const QString& name) {
        grid->addWidget(plain(label, sharing), r, 0);
        value = plain({}, sharing, name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setFont(KervoTheme::font(15, QFont::DemiBold));
        grid->addWidget(value, r, 1);
    };
    addRow(0, QStringLiteral("IP Address"), m_hostValue, QStringLiteral("shareHostValue"));
    addRow(1, QStringLiteral("Port"), m_portValue, QStringLiteral("sharePortValue"));
    addRow(2, QStringLiteral("6-Digit PIN"), m_pinValue, QStringLiteral("sharePinValue"));
    addRow(3, QStringLiteral("Bundle"), m_bundleValue, QStringLiteral("shareBundleValue"));
    grid->setColumnStretch(1, 1);
    sharingLayout->addLayout(grid);
    auto* stop = new QPushButton(kStopSharing, sharing);
    stop->setObjectName(QStringLiteral("stopSharingButton"));
    KervoTheme::makeDanger(stop);
    sharingLayout->addWidget(stop);
    m_sendStack->addWidget(sharing);
    sendLayout->addWidget(m_sendStack);
    m_shareStatusLabel = plain({}, send, QStringLiteral("shareStatusLabel"));
    m_shareStatusLabel->setWordWrap(true);
    sendLayout->addWidget(m_shareStatusLabel);
    row->add(send);
    connect(m_startShareButton, &QPushButton::clicked, this, &DataTransferScreen::startSharing);
    connect(stop, &QPushButton::clicked, this, &DataTransferScreen::stopSharing);

    // Receive card
    auto* receive = card(kReceiveTitle, kReceiveNote, row, QStringLiteral("receiveCard"));
    auto* receiveLayout = static_cast<QVBoxLayout*>(receive->layout());
    m_scanButton = new QPushButton(kScanSender, receive);
    m_scanButton->setObjectName(QStringLiteral("scanSenderButton"));
    m_scanButton->setIcon(kervoIcon(KervoIcon::QrScanner, kervoColor(KervoColors::brandBlue), 20));
    KervoTheme::makeOutlined(m_scanButton);
    m_scanButton->setMinimumHeight(42);
    receiveLayout->addWidget(m_scanButton);
    auto* separator = plain(kOrManually, receive, QStringLiteral("manualSeparator"));
    separator->setAlignment(Qt::AlignCenter);
    separator->setProperty("kervoRole", QStringLiteral("secondary"));
    receiveLayout->addWidget(separator);
    const auto field = [&](const QString& label, const QString& hint, const QString& name, bool numeric) {
        receiveLayout->addWidget(plain(label, receive));
        auto* edit = new QLineEdit(receive);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        if (numeric)
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        receiveLayout->addWidget(edit);
        return edit;
    };
    m_hostEdit = field(kSenderIp, QStringLiteral("192.168.x.x"), QStringLiteral("senderIpEdit"), false);
    m_portEdit = field(kPort, QStringLiteral("54321"), QStringLiteral("senderPortEdit"), true);
    m_pinEdit = field(kPin, QStringLiteral("123456"), QStringLiteral("senderPinEdit"), true);
    m_receiveStatusRow = new QWidget(receive);
    auto* statusRow = new QHBoxLayout(m_receiveStatusRow);
    statusRow->setContentsMargins(0, 4, 0, 4);
    statusRow->addWidget(new BusySpinner(18, kervoColor(KervoColors::brandBlue), m_receiveStatusRow));
    m_receiveStatusLabel = plain({}, m_receiveStatusRow, QStringLiteral("receiveStatusLabel"));
    statusRow->addWidget(m_receiveStatusLabel, 1);
    receiveLayout->addWidget(m_receiveStatusRow);
    m_connectButton = new BusyTextButton(literal(kConnectMerge), literal(kConnectMerge), receive);
    m_connectButton->setObjectName(QStringLiteral("connectMergeButton"));
    receiveLayout->addWidget(m_connectButton);
    row->add(receive);
    connect(m_scanButton, &QPushButton::clicked, this, &DataTransferScreen::scanSenderQr);
    connect(m_connectButton, &QPushButton::clicked, this, &DataTransferScreen::connectAndMerge);
    return page;
}

QWidget* DataTransferScreen::buildBluetoothTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 14, 4, 14);
    layout->setSpacing(16);
    auto* send = card(kBtSendTitle, kBtSendNote, page, QStringLiteral("bluetoothSendCard"));
    m_bluetoothSendButton = new BusyTextButton(kBtSendTitle, kBtPreparing, send);
    m_bluetoothSendButton->setObjectName(QStringLiteral("bluetoothSendButton"));
    send->layout()->addWidget(m_bluetoothSendButton);
    layout->addWidget(send);
    auto* receive = card(kBtReceiveTitle, kBtReceiveNote, page, QStringLiteral("bluetoothReceiveCard"));
    auto* listen = new QPushButton(kBtListen, receive);
    listen->setObjectName(QStringLiteral("bluetoothListenButton"));
    listen->setMinimumHeight(42);
    KervoTheme::makeOutlined(listen);
    receive->layout()->addWidget(listen);
    m_bluetoothImportButton = new BusyTextButton(kBtImport, kImporting, receive);
    m_bluetoothImportButton->setObjectName(QStringLiteral("bluetoothImportButton"));
    receive->layout()->addWidget(m_bluetoothImportButton);
    layout->addWidget(receive);
    layout->addStretch(1);
    connect(m_bluetoothSendButton, &QPushButton::clicked, this, &DataTransferScreen::sendViaBluetooth);
    connect(listen, &QPushButton::clicked, this, &DataTransferScreen::listenForBluetooth);
    connect(m_bluetoothImportButton, &QPushButton::clicked, this, &DataTransferScreen::importBackup);
    return page;
}

QWidget* DataTransferScreen::buildBackupTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 14, 4, 14);
    layout->setSpacing(16);
    auto* exportCard = card(kExportTitle, kExportNote, page, QStringLiteral("exportCard"));
    exportCard->setMaximumWidth(720);
    m_exportButton = new BusyTextButton(kExportButton, kExporting, exportCard);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    exportCard->layout()->addWidget(m_exportButton);
    layout->addWidget(exportCard);
    auto* importCard = card(kImportTitle, kImportNote, page, QStringLiteral("importCard"));
    importCard->setMaximumWidth(720);
    m_importButton = new BusyTextButton(kImportButton, kImporting, importCard);
    m_importButton->setObjectName(QStringLiteral("importButton"));
    importCard->layout()->addWidget(m_importButton);
    layout->addWidget(importCard);
    layout->addStretch(1);
    connect(m_exportButton, &QPushButton::clicked, this, &DataTransferScreen::exportBackup);
    connect(m_importButton, &QPushButton::clicked, this, &DataTransferScreen::importBackup);
    return page;
}

// --- snacks ---------------------------------------------------------------------------------

void DataTransferScreen::showError(const QString& prefix, const QString& message)
{
    if (alive())
        SnackBar::show(this, prefix + message, SnackBar::Kind::Error);
}

void DataTransferScreen::showInfo(const QString& text)
{
    if (alive())
        SnackBar::show(this, text, SnackBar::Kind::Info);
}

// --- Wi-Fi send -----------------------------------------------------------------------------

void DataTransferScreen::refreshShare()
{
    m_startShareButton->setBusy(m_preparingShare);
    m_sendStack->setCurrentIndex(m_shareConnection ? 1 : 0);
    if (m_shareConnection) {
        m_qr->setText(m_shareConnection->toQrPayload());
        m_hostValue->setText(m_shareConnection->host);
        m_portValue->setText(QString::number(m_shareConnection->port));
        m_pinValue->setText(m_shareConnection->pin);
    }
    if (m_shareManifest) {
        m_bundleValue->setText(QStringLiteral("%1 products, %2 sales, %3 images")
                                   .arg(m_shareManifest->products)
                                   .arg(m_shareManifest->sales)
                                   .arg(m_shareManifest->media));
    }
    m_shareStatusLabel->setText(m_shareStatus);
    m_shareStatusLabel->setVisible(!m_shareStatus.isEmpty());
}

void DataTransferScreen::startSharing()
{
    if (m_preparingShare)
        return;
    m_preparingShare = true;
    m_shareStatus = kPreparingBundle;
    refreshShare();
    const TransferScope scope = exportScope();
    const bool settings = includeSettings();
    const QString path = tempBundlePath(QStringLiteral("share"));
    QPointer<DataTransferScreen> self(this);
    async::run(Lane::Database, this,
        [scope, settings, path] {
            try {
                DataBundleService service;
                return service.exportBundleToFile(path, scope, settings);
            } catch (...) {
                QFile::remove(path);
                throw;
            }
        },
        [self, path](TransferManifest manifest) {
            if (!self || !self->alive()) {
                QFile::remove(path);
                return;
            }
            try {
                self->m_shareConnection = self->m_server->startFile(path, manifest.toJsonBytes(), true);
                self->m_shareManifest = manifest;
            } catch (const std::exception& e) {
                QFile::remove(path);
                self->m_preparingShare = false;
                self->m_shareStatus.clear();
                self->refreshShare();
                self->showError(kShareFailedPrefix, errorText(e));
                return;
            }
            self->m_preparingShare = false;
            self->refreshShare();
        },
        [self](const QString& error) {
            if (!self || !self->alive())
                return;
            self->m_preparingShare = false;
            self->m_shareStatus.clear();
            self->refreshShare();
            self->showError(kShareFailedPrefix, error);
        });
}

void DataTransferScreen::stopSharing()
{
    m_server->stop();
    m_shareConnection.reset();
    m_shareManifest.reset();
    m_shareStatus.clear();
    refreshShare();
}

// --- Wi-Fi receive --------------------------------------------------------------------------

void DataTransferScreen::refreshReceive()
{
    m_scanButton->setEnabled(!m_receiving);
    m_connectButton->setBusy(m_receiving);
    m_receiveStatusRow->setVisible(!m_receiveStatus.isEmpty());
    m_receiveStatusLabel->setText(m_receiveStatus);
}

void DataTransferScreen::setReceiveStatus(const QString& text)
{
    m_receiveStatus = text;
    refreshReceive();
}

void DataTransferScreen::connectAndMerge()
{
    if (m_receiving)
        return;
    const QString host = m_hostEdit->text().trimmed();
    bool ok = false;
    int port = m_portEdit->text().trimmed().toInt(&ok, 10);
    if (!ok)
        port = 0;
    const QString pin = m_pinEdit->text().trimmed();
    if (host.isEmpty() || port <= 0 || pin.isEmpty()) {
        showError({}, kInvalidManualEntry);
        return;
    }
    startReceive(host, port, pin);
}

void DataTransferScreen::scanSenderQr()
{
    if (m_receiving)
        return;
    auto* dialog = new TransferQrScannerDialog({}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DataTransferScreen> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog] {
        if (!self || !self->alive() || self->m_receiving)
            return;
        const std::optional<QString> text = dialog->result();
        const auto info = text ? TransferConnectionInfo::tryParseQr(*text) : std::nullopt;
        if (!info)
            return;
        self->m_hostEdit->setText(info->host);
        self->m_portEdit->setText(QString::number(info->port));
        self->m_pinEdit->setText(info->pin);
        self->startReceive(info->host, info->port, info->pin);
    });
    dialog->open();
}

void DataTransferScreen::startReceive(const QString& host, int port, const QString& pin)
{
    if (m_receiving || !alive())
        return;
    const TransferConnectionInfo info{host, port, pin};
    m_receiving = true;
    setReceiveStatus(QStringLiteral("Connecting to %1:%2...").arg(host).arg(port));
    QPointer<DataTransferScreen> self(this);
    sharedClient().fetchManifest(
        info, this,
        [self, info](TransferManifest manifest) {
            if (!self || !self->alive())
                return;
            self->m_receiving = false;
            self->setReceiveStatus({});
            self->receiveManifest(info, manifest);
        },
        [self](const QString& error) {
            if (!self || !self->alive())
                return;
            self->m_receiving = false;
            self->setReceiveStatus({});
            self->showError(kTransferFailedPrefix, error);
        });
}

void DataTransferScreen::receiveManifest(const TransferConnectionInfo& info, const TransferManifest& manifest)
{
    QPointer<DataTransferScreen> self(this);
    const QString source = QStringLiteral("Wi-Fi / Hotspot (%1)").arg(info.host);
    MergeConfirmDialog::ask(this, manifest, source, [self, info](std::optional<bool> importSettings) {
        if (!self || !self->alive() || !importSettings || self->m_receiving)
            return;
        self->m_receiving = true;
        self->setReceiveStatus(kDownloadingBundle);
        const QString path = tempBundlePath(QStringLiteral("receive"));
        self->m_downloadPath = path;
        const auto fail = [self, path](const QString& error) {
            QFile::remove(path);
            if (!self || !self->alive())
                return;
            self->m_downloadPath.clear();
            self->m_receiving = false;
            self->setReceiveStatus({});
            self->showError(kTransferFailedPrefix, error);
        };
        sharedClient().downloadBundleToFile(
            info, path, self.data(),
            [self](qint64 received, qint64 total) {
                if (self && self->alive())
                    self->setReceiveStatus(downloadingText(received, total));
            },
            [self, path, settings = *importSettings, fail] {
                if (!self || !self->alive()) {
                    QFile::remove(path);
                    return;
                }
                self->setReceiveStatus(kMerging);
                async::run(Lane::Database, self.data(),
                    [path, settings] {
                        struct Cleanup {
                            QString path;
                            ~Cleanup() { QFile::remove(path); }
                        } cleanup{path};
                        DataBundleService service;
                        return service.mergeImportBundleFile(path, settings);
                    },
                    [self](MergeImportResult result) {
                        if (!self || !self->alive())
                            return;
                        self->m_downloadPath.clear();
                        self->m_receiving = false;
                        self->setReceiveStatus({});
                        MergeSummaryDialog::present(self, result);
                    },
                    fail);
            },
            fail);
    });
}

// --- Bluetooth ------------------------------------------------------------------------------

void DataTransferScreen::sendViaBluetooth()
{
    if (m_preparingBluetooth)
        return;
    m_preparingBluetooth = true;
    m_bluetoothSendButton->setBusy(true);
    const TransferScope scope = exportScope();
    const bool settings = includeSettings();
    QPointer<DataTransferScreen> self(this);
    async::run(Lane::Database, this,
        [scope, settings] {
            DataBundleService service;
            const ExportBundleResult bundle = service.exportBundle(scope, settings);
            return BluetoothTransferService::sendViaBluetooth(bundle.bytes, bundle.fileName);
        },
        [self](QString) {
            if (!self || !self->alive())
                return;
            self->m_preparingBluetooth = false;
            self->m_bluetoothSendButton->setBusy(false);
            self->showInfo(kBluetoothSendOpened);
        },
        [self](const QString& error) {
            if (!self || !self->alive())
                return;
            self->m_preparingBluetooth = false;
            self->m_bluetoothSendButton->setBusy(false);
            self->showError(kBluetoothFailedPrefix, error);
        });
}

void DataTransferScreen::listenForBluetooth()
{
    QPointer<DataTransferScreen> self(this);
    async::run(Lane::Database, this, [] { BluetoothTransferService::openWindowsBluetoothReceive(); },
        [self] {
            if (self)
                self->showInfo(kBluetoothReceiveOpened);
        },
        [self](const QString& error) {
            if (self)
                self->showError(kBluetoothReceiveFailedPrefix, error);
        });
}

// --- Backup file ----------------------------------------------------------------------------

void DataTransferScreen::exportBackup()
{
    if (m_exporting)
        return;
    m_exporting = true;
    m_exportButton->setBusy(true);
    const TransferScope scope = exportScope();
    const bool settings = includeSettings();
    const QString temp = tempBundlePath(QStringLiteral("export"));
    QPointer<DataTransferScreen> self(this);
    const auto finish = [self] {
        if (!self)
            return;
        self->m_exporting = false;
        self->m_exportButton->setBusy(false);
    };
    const auto fail = [self, finish, temp](const QString& error) {
        QFile::remove(temp);
        if (!self || !self->alive())
            return;
        finish();
        self->showError(kExportFailedPrefix, error);
    };
    async::run(Lane::Database, this,
        [scope, settings, temp] {
            DataBundleService service;
            return service.exportBundleToFile(temp, scope, settings);
        },
        [self, scope, temp, finish, fail](TransferManifest manifest) {
            if (!self || !self->alive()) {
                QFile::remove(temp);
                return;
            }
            std::optional<QString> chosen;
            try {
                chosen = plugins().filePicker().saveFile(self, kSaveTitle,
                                                         DataBundleService::bundleFileName(scope, manifest.exportedAt),
                                                         QStringLiteral("Tavrin Backup (*.tvrn)"));
            } catch (const std::exception& e) {
                fail(errorText(e));
                return;
            }
            if (!self || !self->alive()) {
                QFile::remove(temp);
                return;
            }
            if (!chosen || chosen->isEmpty()) {
                QFile::remove(temp);
                finish();
                return;
            }
            const QString target = withBundleExtension(*chosen);
            async::run(Lane::Database, self.data(),
                [temp, target] {
                    QFile::remove(target);
                    if (!QFile::rename(temp, target)) {
                        // Another drive: copy, then drop the temporary file.
                        if (!QFile::copy(temp, target)) {
                            QFile::remove(temp);
                            throw AppError(QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(target)));
                        }
                        QFile::remove(temp);
                    }
                    return target;
                },
                [self, finish](QString written) {
                    if (!self || !self->alive())
                        return;
                    finish();
                    self->showInfo(kBackupSavedPrefix + QDir::toNativeSeparators(written));
                },
                fail);
        },
        fail);
}

void DataTransferScreen::importBackup()
{
    if (m_importing)
        return;
    const auto setImporting = [this](bool on) {
        m_importing = on;
        m_importButton->setBusy(on);
        m_bluetoothImportButton->setBusy(on);
    };
    setImporting(true);
    std::optional<QString> path;
    try {
        path = plugins().filePicker().openFile(this, kOpenTitle, QStringLiteral("All files (*)"));
    } catch (const std::exception& e) {
        setImporting(false);
        showError(kImportFailedPrefix, errorText(e));
        return;
    }
    if (!path || path->isEmpty()) {
        setImporting(false);
        return;
    }
    const QString file = *path;
    QPointer<DataTransferScreen> self(this);
    const auto fail = [self](const QString& error) {
        if (!self || !self->alive())
            return;
        self->m_importing = false;
        self->m_importButton->setBusy(false);
        self->m_bluetoothImportButton->setBusy(false);
        self->showError(kImportFailedPrefix, error);
    };
    async::run(Lane::Database, this, [file] { return DataBundleService().inspectBundleFile(file); },
        [self, file, fail](TransferManifest manifest) {
            if (!self || !self->alive())
                return;
            self->m_importing = false;
            self->m_importButton->setBusy(false);
            self->m_bluetoothImportButton->setBusy(false);
            MergeConfirmDialog::ask(self, manifest, QFileInfo(file).fileName(),
                                    [self, file, fail](std::optional<bool> importSettings) {
                                        if (!self || !self->alive() || !importSettings || self->m_importing)
                                            return;
                                        self->m_importing = true;
                                        self->m_importButton->setBusy(true);
                                        self->m_bluetoothImportButton->setBusy(true);
                                        const bool settings = *importSettings;
                                        async::run(Lane::Database, self.data(),
                                            [file, settings] {
                                                return DataBundleService().mergeImportBundleFile(file, settings);
                                            },
                                            [self](MergeImportResult result) {
                                                if (!self || !self->alive())
                                                    return;
                                                self->m_importing = false;
                                                self->m_importButton->setBusy(false);
                                                self->m_bluetoothImportButton->setBusy(false);
                                                MergeSummaryDialog::present(self, result);
                                            },
                                            fail);
                                    });
        },
        fail);
}

} // namespace tavrin
