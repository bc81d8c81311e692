/*
 * Runs a receive as a chain of callbacks: connection details, manifest, the user's yes, download,
 * merge. Typed values and a scanned code both end in startReceive(), which fetches the manifest
 * and hands it to receiveManifest(); that asks the user, downloads to a temporary file and passes
 * its path to mergeDownloaded(). m_receiving keeps a second receive from starting while one step
 * runs, and refresh() draws the buttons and status from it. The callbacks hold the card in a
 * QPointer and check that the page is alive, since either may be gone when they run.
 */
#include "wifi_receive_card.h"

#include "core/platform/async.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/widgets/busy_text_button.h"
#include "features/data_transfer/widgets/merge_dialogs.h"
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/data_transfer/widgets/transfer_qr_scanner_dialog.h"
#include "features/data_transfer/widgets/transfer_texts.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace tavrin {

using namespace transfer_parts;

WifiReceiveCard::WifiReceiveCard(TransferPage* page, QWidget* parent)
    : Card(kReceiveTitle, kReceiveNote, parent, QStringLiteral("receiveCard")), m_page(page)
{
    m_scanButton = new QPushButton(kScanSender, this);
    m_scanButton->setObjectName(QStringLiteral("scanSenderButton"));
    m_scanButton->setIcon(kervoIcon(KervoIcon::QrScanner, kervoColor(KervoColors::brandBlue), 20));
    KervoTheme::makeOutlined(m_scanButton);
    m_scanButton->setMinimumHeight(42);
    body()->addWidget(m_scanButton);
    auto* separator = plain(kOrManually, this, QStringLiteral("manualSeparator"));
    separator->setAlignment(Qt::AlignCenter);
    separator->setProperty("kervoRole", QStringLiteral("secondary"));
    body()->addWidget(separator);
    // Adds a label and its edit below it to the card and returns the edit. The digits-only setting
    // is a hint for on-screen keyboards and rejects nothing, so connectAndMerge() still parses the
    // port itself.
    const auto field = [&](const QString& label, const QString& hint, const QString& name, bool numeric) {
        body()->addWidget(plain(label, this));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        if (numeric)
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        body()->addWidget(edit);
        return edit;
    };
    m_hostEdit = field(TransferTexts::kSenderIp, QStringLiteral("192.168.x.x"), QStringLiteral("senderIpEdit"), false);
    m_portEdit = field(TransferTexts::kPort, QStringLiteral("54321"), QStringLiteral("senderPortEdit"), true);
    m_pinEdit = field(TransferTexts::kPin, QStringLiteral("123456"), QStringLiteral("senderPinEdit"), true);
    m_statusRow = new QWidget(this);
    auto* statusRow = new QHBoxLayout(m_statusRow);
    statusRow->setContentsMargins(0, 4, 0, 4);
    statusRow->addWidget(new BusySpinner(18, kervoColor(KervoColors::brandBlue), m_statusRow));
    m_statusLabel = plain({}, m_statusRow, QStringLiteral("receiveStatusLabel"));
    statusRow->addWidget(m_statusLabel, 1);
    body()->addWidget(m_statusRow);
    m_connectButton = new BusyTextButton(literal(kConnectMerge), literal(kConnectMerge), this);
    m_connectButton->setObjectName(QStringLiteral("connectMergeButton"));
    body()->addWidget(m_connectButton);
    connect(m_scanButton, &QPushButton::clicked, this, &WifiReceiveCard::scanSenderQr);
    connect(m_connectButton, &QPushButton::clicked, this, &WifiReceiveCard::connectAndMerge);
    // A download cut off by the page closing leaves no file behind.
    connect(m_page, &TransferPage::closing, this, [this] {
        // The path is set just before a download starts and cleared by finishReceive(), so with no
        // bundle file in use there is nothing to remove here.
        if (!m_downloadPath.isEmpty())
            QFile::remove(m_downloadPath);
    });
    refresh();
}

// Draws the widgets from m_receiving and m_receiveStatus. Whoever changes m_receiving has to call
// this afterwards, directly or through setStatus(), or the buttons keep their old state.
void WifiReceiveCard::refresh()
{
    m_scanButton->setEnabled(!m_receiving);
    m_connectButton->setBusy(m_receiving);
    // The spinner sits in this row, so an empty status hides both the text and the spinner.
    m_statusRow->setVisible(!m_receiveStatus.isEmpty());
    m_statusLabel->setText(m_receiveStatus);
}

void WifiReceiveCard::setStatus(const QString& text)
{
    m_receiveStatus = text;
    refresh();
}

// Returns the card to idle after a merge or a failed download. It only forgets the path; removing
// the file is left to the callers' side. setStatus() comes last because its refresh() also reads
// m_receiving.
void WifiReceiveCard::finishReceive()
{
    m_downloadPath.clear();
    m_receiving = false;
    setStatus({});
}

void WifiReceiveCard::receiveFailed(const QString& error)
{
    // The card goes idle before the error is shown, so the user can try again at once.
    finishReceive();
    m_page->showError(kTransferFailedPrefix, error);
}

void WifiReceiveCard::connectAndMerge()
{
    if (m_receiving)
        return;
    const QString host = m_hostEdit->text().trimmed();
    bool ok = false;
    // Text that is not a whole decimal number leaves ok false and the port 0, which the check
    // below turns down. "54321" gives 54321, while "80a" and an empty field give 0.
    int port = m_portEdit->text().trimmed().toInt(&ok, 10);
    if (!ok)
        port = 0;
    // The PIN stays text, so leading zeros survive: "012345" is passed on with all six characters.
    const QString pin = m_pinEdit->text().trimmed();
    if (host.isEmpty() || port <= 0 || pin.isEmpty()) {
        m_page->showError({}, kInvalidManualEntry);
        return;
    }
    startReceive(host, port, pin);
}

// Opens the scanner without blocking; the rest happens in the finished handler. An accepted code
// fills the three fields and starts the receive without a click on the connect button.
void WifiReceiveCard::scanSenderQr()
{
    if (m_receiving)
        return;
    auto* dialog = new TransferQrScannerDialog({}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<WifiReceiveCard> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog] {
        // The checks are repeated because the dialog was open for a while: the page may have
        // closed, or startReceive() may have been called from elsewhere.
        if (!self || !self->m_page->alive() || self->m_receiving)
            return;
        // This is the scanner's own result(), the scanned text, and not QDialog's integer code.
        // Delete-on-close defers the deletion to the event loop, so the dialog can still be read
        // here.
        const std::optional<QString> text = dialog->result();
        // A dialog closed without a code and a text that does not parse both give nullopt, and the
        // fields keep what was typed.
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

// Fetches only the manifest, so nothing is downloaded or merged before the user has seen what the
// bundle holds. A call during a running receive or after the page has closed does nothing.
void WifiReceiveCard::startReceive(const QString& host, int port, const QString& pin)
{
    if (m_receiving || !m_page->alive())
        return;
    const TransferConnectionInfo info{host, port, pin};
    m_receiving = true;
    setStatus(kConnecting.arg(host).arg(port));
    QPointer<WifiReceiveCard> self(this);
    sharedClient().fetchManifest(
        info, this,
        [self, info](TransferManifest manifest) {
            if (!self || !self->m_page->alive())
                return;
            // Has to be false before receiveManifest(), whose confirm callback returns at once
            // while a receive is running. The card is therefore idle while the question is open.
            self->m_receiving = false;
            self->setStatus({});
            self->receiveManifest(info, manifest);
        },
        [self](const QString& error) {
            if (!self || !self->m_page->alive())
                return;
            self->m_receiving = false;
            self->setStatus({});
            self->m_page->showError(kTransferFailedPrefix, error);
        });
}

void WifiReceiveCard::receiveManifest(const TransferConnectionInfo& info, const TransferManifest& manifest)
{
    QPointer<WifiReceiveCard> self(this);
    MergeConfirmDialog::ask(this, manifest, kSource.arg(info.host), [self, info](std::optional<bool> importSettings) {
        // importSettings has three states: nullopt is a refusal, false a yes without the settings,
        // true a yes with them. The test here is for a missing answer, not for false. m_receiving
        // is checked again because another receive may have begun while the question was open.
        if (!self || !self->m_page->alive() || !importSettings || self->m_receiving)
            return;
        self->m_receiving = true;
        self->setStatus(kDownloadingBundle);
        const QString path = tempBundlePath(QStringLiteral("receive"));
        // Set before the download starts, so that the page's closing handler can find a partly
        // written file.
        self->m_downloadPath = path;
        sharedClient().downloadBundleToFile(
            info, path, self.data(),
            [self](qint64 received, qint64 total) {
                if (self && self->m_page->alive())
                    self->setStatus(LocalTransferClient::downloadingText(received, total));
            },
            [self, path, settings = *importSettings] {
                // With the page gone no merge will take the file over, so it is removed here.
                if (!self || !self->m_page->alive()) {
                    QFile::remove(path);
                    return;
                }
                self->mergeDownloaded(path, settings);
            },
            [self, path](const QString& error) {
                // Comes before the check of the card, so a partial file goes even when there is no
                // card left to show the error.
                QFile::remove(path);
                if (self && self->m_page->alive())
                    self->receiveFailed(error);
            });
    });
}

// Merges the downloaded file as a task of the page. m_receiving is still true from the download
// and stays so until one of the callbacks calls finishReceive().
void WifiReceiveCard::mergeDownloaded(const QString& path, bool settings)
{
    setStatus(kMerging);
    QPointer<WifiReceiveCard> self(this);
    m_page->runTask(this, kMerging,
        [path, settings](TaskControl& control) {
            // Removes the file when the job's lambda ends, whether mergeBundleFile() returns or
            // throws. The lambda captures only the path and the flag, so it does not depend on the
            // card still existing.
            struct Cleanup {
                QString path;
                ~Cleanup() { QFile::remove(path); }
            } cleanup{path};
            return mergeBundleFile(path, settings, control);
        },
        [self](MergeImportResult result) {
            if (!self || !self->m_page->alive())
                return;
            self->finishReceive();
            MergeSummaryDialog::present(self, result);
        },
        [self, path](const QString& error, bool cancelled) {
            // If the job's lambda ran, Cleanup has already removed the file and this call merely
            // returns false.
            QFile::remove(path);
            if (!self || !self->m_page->alive())
                return;
            // A cancel is the user's own choice: it gets an information message in place of the
            // error.
            if (!cancelled) {
                self->receiveFailed(error);
                return;
            }
            self->finishReceive();
            self->m_page->showInfo(TransferTexts::kMergeCancelled);
        });
}

} // namespace tavrin
