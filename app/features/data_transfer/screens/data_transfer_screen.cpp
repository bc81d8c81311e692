#include "data_transfer_screen.h"

#include "data_transfer_parts.h"

#include "core/audit/audit_log.h"
#include "core/audit/transfer_audit.h"
#include "core/database/database_helper.h"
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
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/staff/services/access_session.h"
#include "features/staff/models/staff_member.h"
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

namespace {

// A share started or stopped goes into the activity log, off the interface thread.
void recordShareEvent(QObject* receiver, const QString& action, const QString& reason = {},
                      const QString& address = {})
{
    const AuditActor actor = AuditActor::current();
    QJsonObject details;
    if (!reason.isEmpty())
        details.insert(QStringLiteral("reason"), reason);
    if (!address.isEmpty())
        details.insert(QStringLiteral("address"), address);
    async::run(Lane::Database, receiver,
        [actor, action, details] {
            const AuditActor::Scope scope(actor);
            recordShare(DatabaseHelper::instance().database(), action, details);
        },
        [] {}, async::ignoreErrors(QStringLiteral("the activity log row of a share")));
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
            if (m_shareConnection)
                recordShareEvent(this, AuditAction::kShareStopped, QStringLiteral("wrong PINs"));
            m_shareConnection.reset();
            m_shareManifest.reset();
        }
        refreshShare();
    });
    // Each wrong PIN at the share is one row (at most 50 before the share ends itself).
    connect(m_server, &LocalTransferServer::wrongPin, this, [this](const QString& address) {
        recordShareEvent(this, AuditAction::kShareWrongPin, {}, address);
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
    m_progress = new TaskProgressStrip(this);
    root->addWidget(m_progress);
    if (AccessSession::instance().enabled()) {
        auto* local = plain(StaffTexts::kStaysOnDevice, this, QStringLiteral("staffStaysLabel"));
        local->setWordWrap(true);
        KervoTheme::setRole(local, QStringLiteral("caption"));
        root->addWidget(local);
    }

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
    const TaskProgressStrip::Ticket ticket = m_progress->begin(kPreparingBundle);
    const int id = ticket.id;
    const CancelToken token = ticket.token;
    async::task(Lane::Database, this, token,
        [scope, settings, path](TaskControl& control) {
            try {
                DataBundleService service;
                return service.exportBundleToFile(path, scope, settings, control);
            } catch (...) {
                QFile::remove(path);
                throw;
            }
        },
        [self, id](qint64 done, qint64 total) {
            if (self)
                self->m_progress->setProgress(id, done, total);
        },
        [self, id, path](TransferManifest manifest) {
            if (!self || !self->alive()) {
                QFile::remove(path);
                return;
            }
            self->m_progress->end(id);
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
            recordShareEvent(self, AuditAction::kShareStarted);
        },
        [self, id, token](const QString& error) {
            if (!self || !self->alive())
                return;
            self->m_progress->end(id);
            self->m_preparingShare = false;
            self->m_shareStatus.clear();
            self->refreshShare();
            if (!token.isCancelled())
                self->showError(kShareFailedPrefix, error);
        });
}

void DataTransferScreen::stopSharing()
{
    if (m_server->isServing())
        recordShareEvent(this, AuditAction::kShareStopped);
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
                const TaskProgressStrip::Ticket ticket = self->m_progress->begin(kMerging);
                const int id = ticket.id;
                const CancelToken token = ticket.token;
                async::task(Lane::Database, self.data(), token,
                    [path, settings](TaskControl& control) {
                        struct Cleanup {
                            QString path;
                            ~Cleanup() { QFile::remove(path); }
                        } cleanup{path};
                        DataBundleService service;
                        const MergeImportResult r = service.mergeImportBundleFile(path, settings, control);
                        recordMerge(DatabaseHelper::instance().database(), path, r);
                        return r;
                    },
                    [self, id](qint64 done, qint64 total) {
                        if (self)
                            self->m_progress->setProgress(id, done, total);
                    },
                    [self, id](MergeImportResult result) {
                        if (!self || !self->alive())
                            return;
                        self->m_progress->end(id);
                        self->m_downloadPath.clear();
                        self->m_receiving = false;
                        self->setReceiveStatus({});
                        MergeSummaryDialog::present(self, result);
                    },
                    [self, id, token, path, fail](const QString& error) {
                        if (self)
                            self->m_progress->end(id);
                        if (!token.isCancelled()) {
                            fail(error);
                            return;
                        }
                        QFile::remove(path);
                        if (!self || !self->alive())
                            return;
                        self->m_downloadPath.clear();
                        self->m_receiving = false;
                        self->setReceiveStatus({});
                        self->showInfo(kMergeCancelled);
                    });
            },
            fail);
    });
}

} // namespace tavrin
