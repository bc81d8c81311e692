/*
 * Sends a bundle over Bluetooth and helps the user receive one. Sending chains two background
 * steps: the page's task builds the bundle in memory, then a job on the files lane hands its bytes
 * and name to BluetoothTransferService. One flag covers both steps, and sendFinished() clears it.
 * Receiving is split between two buttons, one opening the system's receive side and one starting
 * the shared importer on the saved file.
 */
#include "bluetooth_tab.h"

#include "core/platform/async.h"
#include "core/theme/kervo_theme.h"
#include "features/data_transfer/services/bluetooth_transfer_service.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/widgets/bundle_file_importer.h"
#include "features/data_transfer/widgets/busy_text_button.h"
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/data_transfer/widgets/transfer_parts.h"
#include "features/data_transfer/widgets/transfer_texts.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace tavrin {

using namespace transfer_parts;

BluetoothTab::BluetoothTab(TransferPage* page, BundleFileImporter* importer, QWidget* parent)
    : QWidget(parent), m_page(page)
{
    QVBoxLayout* layout = tabLayout(this);
    auto* send = new Card(TransferTexts::kSendViaBluetooth, kBtSendNote, this, QStringLiteral("bluetoothSendCard"));
    m_sendButton = new BusyTextButton(TransferTexts::kSendViaBluetooth, kBtPreparing, send);
    m_sendButton->setObjectName(QStringLiteral("bluetoothSendButton"));
    send->body()->addWidget(m_sendButton);
    layout->addWidget(send);
    auto* receive = new Card(kBtReceiveTitle, kBtReceiveNote, this, QStringLiteral("bluetoothReceiveCard"));
    auto* listen = new QPushButton(kBtListen, receive);
    listen->setObjectName(QStringLiteral("bluetoothListenButton"));
    // The same minimum height that BusyTextButton sets for itself, so the two buttons in this card
    // match.
    listen->setMinimumHeight(42);
    KervoTheme::makeOutlined(listen);
    receive->body()->addWidget(listen);
    auto* importButton = new BusyTextButton(kBtImport, TransferTexts::kImporting, receive);
    importButton->setObjectName(QStringLiteral("bluetoothImportButton"));
    receive->body()->addWidget(importButton);
    layout->addWidget(receive);
    layout->addStretch(1);
    connect(m_sendButton, &QPushButton::clicked, this, &BluetoothTab::sendViaBluetooth);
    connect(listen, &QPushButton::clicked, this, &BluetoothTab::listenForBluetooth);
    connect(importButton, &QPushButton::clicked, importer, &BundleFileImporter::start);
    // The importer is shared, so its signal also disables this button during an import that began
    // on another tab.
    connect(importer, &BundleFileImporter::busyChanged, importButton, &BusyTextButton::setBusy);
}

void BluetoothTab::sendFinished()
{
    // The flag and the button change together; clearing only one would leave either a dead button
    // or a live one whose clicks are ignored.
    m_preparing = false;
    m_sendButton->setBusy(false);
}

void BluetoothTab::sendViaBluetooth()
{
    // Turns away a second request while either step of the first is still running, and any request
    // once the page is closing.
    if (m_preparing || !m_page->alive())
        return;
    m_preparing = true;
    m_sendButton->setBusy(true);
    // Both choices are copied before the task starts, so it works with what was selected at the
    // click.
    const TransferScope scope = m_page->scope();
    const bool settings = m_page->includeSettings();
    QPointer<BluetoothTab> self(this);
    m_page->runTask(this, kBtPreparing,
        [scope, settings](TaskControl& control) {
            DataBundleService service;
            return service.exportBundle(scope, settings, control);
        },
        [self](ExportBundleResult bundle) {
            // The button is not released on success here, because the second step is about to
            // start and belongs to the same send.
            if (!self || !self->m_page->alive())
                return;
            // The copy for the wizard is file work: off the database lane.
            const QByteArray bytes = bundle.bytes;
            const QString name = bundle.fileName;
            // self was tested just above, so self.data() is a live object to tie the job to.
            async::run(Lane::Files, self.data(),
                [bytes, name] { return BluetoothTransferService::sendViaBluetooth(bytes, name); },
                [self](QString) {
                    // Tested again because the tab may have closed while this second job ran.
                    if (!self || !self->m_page->alive())
                        return;
                    // The returned string is not used; its arrival alone means that the hand-over
                    // raised no error.
                    self->sendFinished();
                    self->m_page->showInfo(TransferTexts::kBluetoothSendOpened);
                },
                [self](const QString& error) {
                    if (!self || !self->m_page->alive())
                        return;
                    self->sendFinished();
                    self->m_page->showError(TransferTexts::kBluetoothFailedPrefix, error);
                });
        },
        [self](const QString& error, bool cancelled) {
            if (!self || !self->m_page->alive())
                return;
            self->sendFinished();
            // Cancelling is the user's own choice, so it is reported as information and not as a
            // failure.
            if (cancelled)
                self->m_page->showInfo(TransferTexts::kExportCancelled);
            else
                self->m_page->showError(TransferTexts::kBluetoothFailedPrefix, error);
        });
}

void BluetoothTab::listenForBluetooth()
{
    QPointer<BluetoothTab> self(this);
    // Nothing here waits for a file to arrive. The job only opens the receive side, and the user
    // imports the saved file with the second button.
    async::run(Lane::Files, this, [] { BluetoothTransferService::openWindowsBluetoothReceive(); },
        [self] {
            if (self)
                self->m_page->showInfo(TransferTexts::kBluetoothReceiveOpened);
        },
        [self](const QString& error) {
            if (self)
                self->m_page->showError(TransferTexts::kBluetoothReceiveFailedPrefix, error);
        });
}

} // namespace tavrin
