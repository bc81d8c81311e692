// The page's layout: the scope bar and the cards of the Wi-Fi, Bluetooth and backup tabs.
#include "data_transfer_screen.h"

#include "data_transfer_parts.h"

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

using namespace transfer_parts;

// Builds the bar whose choices apply to the Bluetooth send and the backup export. The group and
// the checkbox are kept as members so that the choice can be read later; within the group, button
// id 0 stands for full data and id 1 for the catalogue alone.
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
    // Exclusive, so checking one segment unchecks the other, and a click on the checked segment
    // cannot leave the bar without a scope.
    m_scopeGroup->setExclusive(true);
    // The two arrays run in parallel: index i picks the object name and the label and also becomes
    // the button's id. Changing the order of one means changing the other and the meaning of the
    // ids.
    const QString names[] = {QStringLiteral("scopeFullButton"), QStringLiteral("scopeCatalogButton")};
    const QString labels[] = {kFullData, kCatalogOnly};
    // The theme's segmented switch: the chosen scope is the filled segment.
    auto* switchFrame = new QFrame(bar);
    KervoTheme::setRole(switchFrame, QStringLiteral("segmentedSwitch"));
    auto* segments = new QHBoxLayout(switchFrame);
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(2);
    // i = 0 makes scopeFullButton, checked, marked "first", with id 0; i = 1 makes
    // scopeCatalogButton, unchecked, marked "last", with id 1.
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
    // Settings are included unless the user clears the box.
    m_settingsCheck->setChecked(true);
    row->addWidget(m_settingsCheck);
    // Takes up the spare width, so the controls stay together at the left.
    row->addStretch(1);
    return bar;
}

// Makes the frame, heading and note that the cards of the three tabs share; callers then append
// their own controls below the note. The layout must stay a QVBoxLayout, since the Wi-Fi tab casts
// it back to that type.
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
    // Wrapping lets a long title break over lines instead of forcing a minimum width on the card.
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* noteLabel = plain(note, frame);
    noteLabel->setWordWrap(true);
    noteLabel->setProperty("kervoRole", QStringLiteral("secondary"));
    layout->addWidget(noteLabel);
    return frame;
}

// Builds the send and receive cards. The send card switches between an idle page and a sharing
// page in one stack; the receive card offers a QR scan or three typed fields, with a single
// connect button below them.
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
    // QWidget::layout() returns the base type. The cast holds because card() installs a
    // QVBoxLayout.
    auto* sendLayout = static_cast<QVBoxLayout*>(send->layout());
    // Pages are numbered in the order they are added: 0 is idle, 1 is sharing. A QStackedWidget
    // shows the first page added, so the card opens idle.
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
    // Created without a parent; addLayout() below hands it to the sharing page's layout. The
    // labels inside are children of `sharing` from the start.
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    // Adds a caption and a value label. `value` is a reference to a member pointer, so each call
    // also fills that member, for example m_hostValue. The text starts empty and can be set once a
    // share has details to show.
    const auto addRow = [&](int r, const QString& label, QLabel*& value, const QString& name) {
        grid->addWidget(plain(label, sharing), r, 0);
        value = plain({}, sharing, name);
        // Lets the user select a value with the mouse and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setFont(KervoTheme::font(15, QFont::DemiBold));
        grid->addWidget(value, r, 1);
    };
    addRow(0, QStringLiteral("IP Address"), m_hostValue, QStringLiteral("shareHostValue"));
    addRow(1, QStringLiteral("Port"), m_portValue, QStringLiteral("sharePortValue"));
    addRow(2, QStringLiteral("6-Digit PIN"), m_pinValue, QStringLiteral("sharePinValue"));
    addRow(3, QStringLiteral("Bundle"), m_bundleValue, QStringLiteral("shareBundleValue"));
    // Gives the extra width to the value column, leaving the captions at their natural size.
    grid->setColumnStretch(1, 1);
    sharingLayout->addLayout(grid);
    auto* stop = new QPushButton(kStopSharing, sharing);
    stop->setObjectName(QStringLiteral("stopSharingButton"));
    KervoTheme::makeDanger(stop);
    sharingLayout->addWidget(stop);
    m_sendStack->addWidget(sharing);
    sendLayout->addWidget(m_sendStack);
    // Placed in the card itself, below the stack, so a message stays visible whichever of the two
    // pages is showing.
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
    // Adds a caption and an input line to the receive card and returns the line for the caller to
    // keep. The digits hint only guides on-screen keyboards and does not block letters, so code
    // that reads a numeric field has to check its text.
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
    // The hint is only a placeholder: until something is typed, the field's text is empty and no
    // port is assumed.
    m_portEdit = field(kPort, QStringLiteral("54321"), QStringLiteral("senderPortEdit"), true);
    m_pinEdit = field(kPin, QStringLiteral("123456"), QStringLiteral("senderPinEdit"), true);
    // Holds the spinner and the label in one widget, so both can be shown or hidden with a single
    // call.
    m_receiveStatusRow = new QWidget(receive);
    auto* statusRow = new QHBoxLayout(m_receiveStatusRow);
    statusRow->setContentsMargins(0, 4, 0, 4);
    // No member is needed for the spinner: the row is its parent and deletes it.
    statusRow->addWidget(new BusySpinner(18, kervoColor(KervoColors::brandBlue), m_receiveStatusRow));
    m_receiveStatusLabel = plain({}, m_receiveStatusRow, QStringLiteral("receiveStatusLabel"));
    // The stretch of 1 gives the text all the width that the spinner leaves.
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

// Builds the Bluetooth send and receive cards. A received file has no import path of its own: its
// button calls importBackup(), the same slot that the backup tab uses.
QWidget* DataTransferScreen::buildBluetoothTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 14, 4, 14);
    layout->setSpacing(16);
    auto* send = card(kBtSendTitle, kBtSendNote, page, QStringLiteral("bluetoothSendCard"));
    m_bluetoothSendButton = new BusyTextButton(kBtSendTitle, kBtPreparing, send);
    m_bluetoothSendButton->setObjectName(QStringLiteral("bluetoothSendButton"));
    // The base QLayout is enough here, since the button needs neither stretch nor alignment; no
    // cast is required.
    send->layout()->addWidget(m_bluetoothSendButton);
    layout->addWidget(send);
    auto* receive = card(kBtReceiveTitle, kBtReceiveNote, page, QStringLiteral("bluetoothReceiveCard"));
    // Kept as a local because listenForBluetooth() never changes the button. The send and import
    // buttons are members since their slots switch them to busy.
    auto* listen = new QPushButton(kBtListen, receive);
    listen->setObjectName(QStringLiteral("bluetoothListenButton"));
    listen->setMinimumHeight(42);
    KervoTheme::makeOutlined(listen);
    receive->layout()->addWidget(listen);
    m_bluetoothImportButton = new BusyTextButton(kBtImport, kImporting, receive);
    m_bluetoothImportButton->setObjectName(QStringLiteral("bluetoothImportButton"));
    receive->layout()->addWidget(m_bluetoothImportButton);
    layout->addWidget(receive);
    // Absorbs the spare height, so the cards stay at the top of the page.
    layout->addStretch(1);
    connect(m_bluetoothSendButton, &QPushButton::clicked, this, &DataTransferScreen::sendViaBluetooth);
    connect(listen, &QPushButton::clicked, this, &DataTransferScreen::listenForBluetooth);
    connect(m_bluetoothImportButton, &QPushButton::clicked, this, &DataTransferScreen::importBackup);
    return page;
}

// Builds the export and import cards. importBackup() sets m_importButton and
// m_bluetoothImportButton busy together, so this tab and the Bluetooth tab must both be built
// before an import can start from either.
QWidget* DataTransferScreen::buildBackupTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 14, 4, 14);
    layout->setSpacing(16);
    auto* exportCard = card(kExportTitle, kExportNote, page, QStringLiteral("exportCard"));
    // Caps the width, so the card does not stretch across a wide window; the import card below has
    // the same limit.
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
    // Connected to member slots with the screen as receiver, so Qt drops the connections when the
    // screen is destroyed.
    connect(m_exportButton, &QPushButton::clicked, this, &DataTransferScreen::exportBackup);
    connect(m_importButton, &QPushButton::clicked, this, &DataTransferScreen::importBackup);
    return page;
}

} // namespace tavrin
