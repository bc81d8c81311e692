/*
 * Exports a bundle to a temporary file as a task of the page, hands the file to the card's
 * LocalTransferServer and shows how to reach it. startSharing() sets m_shareConnection and
 * m_shareManifest once the server has started; stopSharing(), or a status posted when the server
 * no longer serves, resets them. refresh() picks the idle or sharing view from m_shareConnection,
 * so state is changed first and drawn afterwards. Starts, stops and wrong PINs also go to the
 * activity log through recordShareEvent().
 */
#include "wifi_share_card.h"

#include "core/audit/audit_log.h"
#include "core/audit/transfer_audit.h"
#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/platform/async.h"
#include "core/theme/kervo_theme.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/services/local_transfer_server.h"
#include "features/data_transfer/widgets/busy_text_button.h"
#include "features/data_transfer/widgets/qr_code_view.h"
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/data_transfer/widgets/transfer_texts.h"

#include <QBoxLayout>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

namespace tavrin {

using namespace transfer_parts;

namespace {

// A share started or stopped goes into the activity log, off the interface thread.
void recordShareEvent(QObject* receiver, const QString& action, const QString& reason = {},
                      const QString& address = {})
{
    // Read here, on the caller's side, and carried into the job by value: the row then names
    // whoever was current at the event, even if the job runs later.
    const AuditActor actor = AuditActor::current();
    QJsonObject details;
    // Empty values are left out, so a plain start or stop is recorded with no details.
    if (!reason.isEmpty())
        details.insert(QStringLiteral("reason"), reason);
    if (!address.isEmpty())
        details.insert(QStringLiteral("address"), address);
    async::run(Lane::Database, receiver,
        [actor, action, details] {
            // Makes the captured actor the current one for as long as the row is being written.
            const AuditActor::Scope scope(actor);
            recordShare(DatabaseHelper::instance().database(), action, details);
        },
        [] {}, async::ignoreErrors(QStringLiteral("the activity log row of a share")));
}

} // namespace

WifiShareCard::WifiShareCard(TransferPage* page, QWidget* parent)
    : Card(kSendTitle, kSendNote, parent, QStringLiteral("sendCard")), m_page(page)
{
    m_server = new LocalTransferServer(this);
    // The connection is kept so that shareEnded() can cut this one handler off before it stops the
    // server.
    m_statusSubscription = connect(m_server, &LocalTransferServer::statusPosted, this, [this](const QString& text) {
        if (!m_page->alive())
            return;
        m_shareStatus = text;
        // The server ends the share itself after too many wrong PINs.
        if (!m_server->isServing()) {
            // Tested before the reset below, so the end of a share is recorded once: a later
            // status finds no connection and adds no row.
            if (m_shareConnection)
                recordShareEvent(this, AuditAction::kShareStopped, QStringLiteral("wrong PINs"));
            m_shareConnection.reset();
            m_shareManifest.reset();
        }
        refresh();
    });
    // Each wrong PIN at the share is one row (at most 50 before the share ends itself).
    connect(m_server, &LocalTransferServer::wrongPin, this, [this](const QString& address) {
        recordShareEvent(this, AuditAction::kShareWrongPin, {}, address);
    });
    connect(m_page, &TransferPage::closing, this, &WifiShareCard::shareEnded);

    // Page 0 is the idle view and page 1 the sharing view, by the order of the addWidget() calls;
    // refresh() selects them by these numbers.
    m_sendStack = new QStackedWidget(this);
    auto* idle = new QWidget(m_sendStack);
    auto* idleLayout = new QVBoxLayout(idle);
    idleLayout->setContentsMargins(0, 6, 0, 0);
    m_startButton = new BusyTextButton(kStartSharing, TransferTexts::kPreparing, idle);
    m_startButton->setObjectName(QStringLiteral("startSharingButton"));
    idleLayout->addWidget(m_startButton);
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
    // Takes the label pointer by reference, so each call also fills the member that refresh()
    // writes to later. The values can be selected with the mouse for copying.
    const auto addRow = [&](int r, const QString& label, QLabel*& value, const QString& name) {
        grid->addWidget(plain(label, sharing), r, 0);
        value = plain({}, sharing, name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setFont(KervoTheme::font(15, QFont::DemiBold));
        grid->addWidget(value, r, 1);
    };
    addRow(0, kIpAddress, m_hostValue, QStringLiteral("shareHostValue"));
    addRow(1, TransferTexts::kPort, m_portValue, QStringLiteral("sharePortValue"));
    addRow(2, TransferTexts::kPin, m_pinValue, QStringLiteral("sharePinValue"));
    addRow(3, kBundle, m_bundleValue, QStringLiteral("shareBundleValue"));
    grid->setColumnStretch(1, 1);
    sharingLayout->addLayout(grid);
    auto* stop = new QPushButton(kStopSharing, sharing);
    stop->setObjectName(QStringLiteral("stopSharingButton"));
    KervoTheme::makeDanger(stop);
    sharingLayout->addWidget(stop);
    m_sendStack->addWidget(sharing);
    body()->addWidget(m_sendStack);
    m_statusLabel = plain({}, this, QStringLiteral("shareStatusLabel"));
    m_statusLabel->setWordWrap(true);
    body()->addWidget(m_statusLabel);
    connect(m_startButton, &QPushButton::clicked, this, &WifiShareCard::startSharing);
    connect(stop, &QPushButton::clicked, this, &WifiShareCard::stopSharing);
    refresh();
}

// Runs when the page closes. The status handler is disconnected first, so nothing posted while the
// server stops can change or redraw the card.
void WifiShareCard::shareEnded()
{
    disconnect(m_statusSubscription);
    m_server->stop();
    m_server->closeStatusStream();
}

// Brings the widgets in line with the state and may be called at any time. Values of a finished
// share stay in their labels, out of sight, because the stack then shows the idle page.
void WifiShareCard::refresh()
{
    m_startButton->setBusy(m_preparing);
    // The presence of a connection decides the view: while a bundle is still being prepared the
    // idle page stays up with its button busy.
    m_sendStack->setCurrentIndex(m_shareConnection ? 1 : 0);
    if (m_shareConnection) {
        m_qr->setText(m_shareConnection->toQrPayload());
        m_hostValue->setText(m_shareConnection->host);
        m_portValue->setText(QString::number(m_shareConnection->port));
        m_pinValue->setText(m_shareConnection->pin);
    }
    if (m_shareManifest) {
        m_bundleValue->setText(
            kBundleCounts.arg(m_shareManifest->products).arg(m_shareManifest->sales).arg(m_shareManifest->media));
    }
    m_statusLabel->setText(m_shareStatus);
    m_statusLabel->setVisible(!m_shareStatus.isEmpty());
}

// Exports first and starts the server only when the file is complete. m_preparing blocks a second
// start until one of the callbacks clears it.
void WifiShareCard::startSharing()
{
    if (m_preparing || !m_page->alive())
        return;
    m_preparing = true;
    m_shareStatus = kPreparingBundle;
    refresh();
    // Scope, settings and path are read now and captured by value, so changing the choice while
    // the export runs does not alter this bundle.
    const TransferScope scope = m_page->scope();
    const bool settings = m_page->includeSettings();
    const QString path = tempBundlePath(QStringLiteral("share"));
    QPointer<WifiShareCard> self(this);
    m_page->runTask(this, kPreparingBundle,
        [scope, settings, path](TaskControl& control) {
            try {
                DataBundleService service;
                return service.exportBundleToFile(path, scope, settings, control);
            } catch (...) {
                // A failed export may leave a partly written file. It is removed whatever was
                // thrown, and the exception then travels on unchanged to the task.
                QFile::remove(path);
                throw;
            }
        },
        [self, path](TransferManifest manifest) {
            // The export finished after the card or page had gone: no server will take the file,
            // so it is removed here.
            if (!self || !self->m_page->alive()) {
                QFile::remove(path);
                return;
            }
            try {
                // If startFile() throws, neither member is assigned, and the refresh() in the
                // handler below keeps the idle view.
                self->m_shareConnection = self->m_server->startFile(path, manifest.toJsonBytes(), true);
                self->m_shareManifest = manifest;
            } catch (const std::exception& e) {
                // The card keeps no copy of the path, so a file the server could not start with
                // has to be removed here.
                QFile::remove(path);
                self->m_preparing = false;
                self->m_shareStatus.clear();
                self->refresh();
                self->m_page->showError(kShareFailedPrefix, errorText(e));
                return;
            }
            self->m_preparing = false;
            self->refresh();
            // Recorded only after the server has started, so a failed or cancelled preparation
            // leaves no start row.
            recordShareEvent(self, AuditAction::kShareStarted);
        },
        [self](const QString& error, bool cancelled) {
            if (!self || !self->m_page->alive())
                return;
            self->m_preparing = false;
            self->m_shareStatus.clear();
            self->refresh();
            // After a cancel the card just returns to idle without an error. The file needs no
            // handling here, as the job removes it when the export throws.
            if (!cancelled)
                self->m_page->showError(kShareFailedPrefix, error);
        });
}

void WifiShareCard::stopSharing()
{
    // Asked before stop(), since afterwards the server would no longer report a running share.
    if (m_server->isServing())
        recordShareEvent(this, AuditAction::kShareStopped);
    m_server->stop();
    m_shareConnection.reset();
    m_shareManifest.reset();
    // Cleared after stop(), so a text posted while stopping does not stay on the card.
    m_shareStatus.clear();
    refresh();
}

} // namespace tavrin
