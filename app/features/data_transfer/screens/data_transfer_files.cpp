// Moving a bundle as a file: through the Bluetooth wizards and as a backup on disk.
#include "data_transfer_screen.h"

#include "core/audit/transfer_audit.h"
#include "core/database/database_helper.h"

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
#include "features/data_transfer/widgets/task_progress_strip.h"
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

// --- Bluetooth ------------------------------------------------------------------------------

void DataTransferScreen::sendViaBluetooth()
{
    // The flag covers both stages, building the bundle and handing it to the wizard. A second
    // press in between does nothing.
    if (m_preparingBluetooth)
        return;
    m_preparingBluetooth = true;
    m_bluetoothSendButton->setBusy(true);
    // Both choices are read before the task starts and captured by value, so the work needs no
    // access to the screen and later changes to the scope bar do not affect it.
    const TransferScope scope = exportScope();
    const bool settings = includeSettings();
    // The pointer turns null when the screen is destroyed. The callbacks can arrive after that, so
    // they test it before touching a member.
    QPointer<DataTransferScreen> self(this);
    // The id ties later progress and end calls to this entry of the strip. The token goes to the
    // task and later tells the error callback whether the run was cancelled.
    const TaskProgressStrip::Ticket ticket = m_progress->begin(kBtPreparing);
    const int id = ticket.id;
    const CancelToken token = ticket.token;
    async::task(Lane::Database, this, token,
        [scope, settings](TaskControl& control) {
            DataBundleService service;
            return service.exportBundle(scope, settings, control);
        },
        [self, id](qint64 done, qint64 total) {
            if (self)
                self->m_progress->setProgress(id, done, total);
        },
        [self, id](ExportBundleResult bundle) {
            if (!self || !self->alive())
                return;
            // Only the bundle stage reports progress, so its entry ends here, while the button
            // stays busy until the second stage finishes.
            self->m_progress->end(id);
            // The copy for the wizard is file work: off the database lane.
            const QByteArray bytes = bundle.bytes;
            const QString name = bundle.fileName;
            // Started from the success callback, so the wizard is reached only once the bundle
            // exists. The bytes and the name are captured by value because `bundle` ends with this
            // callback.
            async::run(Lane::Files, self.data(),
                [bytes, name] { return BluetoothTransferService::sendViaBluetooth(bytes, name); },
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
        },
        [self, id, token](const QString& error) {
            if (!self || !self->alive())
                return;
            self->m_progress->end(id);
            self->m_preparingBluetooth = false;
            self->m_bluetoothSendButton->setBusy(false);
            // A cancelled run also ends in the error callback. The token separates the two cases:
            // a cancelled one gets a neutral notice, any other shows the error text.
            if (token.isCancelled())
                self->showInfo(kExportCancelled);
            else
                self->showError(kBluetoothFailedPrefix, error);
        });
}

void DataTransferScreen::listenForBluetooth()
{
    // Neither a busy flag nor a progress entry is involved here, so the callbacks have nothing to
    // reset and only show a message.
    QPointer<DataTransferScreen> self(this);
    async::run(Lane::Files, this, [] { BluetoothTransferService::openWindowsBluetoothReceive(); },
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
    // The export runs in three steps: write the bundle to a temporary file, ask where to save it,
    // move it there. The flag stays set through all three. Because the picker comes second, an
    // export that fails or is cancelled never asks for a place.
    if (m_exporting)
        return;
    m_exporting = true;
    m_exportButton->setBusy(true);
    const TransferScope scope = exportScope();
    const bool settings = includeSettings();
    const QString temp = tempBundlePath(QStringLiteral("export"));
    QPointer<DataTransferScreen> self(this);
    const TaskProgressStrip::Ticket ticket = m_progress->begin(kExporting);
    const int id = ticket.id;
    const CancelToken token = ticket.token;
    // Ends the busy state of the export. It tests only the pointer; callers that go on to show a
    // message check alive() themselves.
    const auto finish = [self] {
        if (!self)
            return;
        self->m_exporting = false;
        self->m_exportButton->setBusy(false);
    };
    // Shared by a failing task, a throwing picker and a failing move. The temporary file is
    // deleted before the screen is tested, so it goes even when the screen has closed; if the file
    // is already gone, remove() merely returns false.
    const auto fail = [self, finish, temp](const QString& error) {
        QFile::remove(temp);
        if (!self || !self->alive())
            return;
        finish();
        self->showError(kExportFailedPrefix, error);
    };
    // The bundle goes straight to the temporary file; only its manifest comes back, and its export
    // time is needed for the suggested file name.
    async::task(Lane::Database, this, token,
        [scope, settings, temp](TaskControl& control) {
            DataBundleService service;
            return service.exportBundleToFile(temp, scope, settings, control);
        },
        [self, id](qint64 done, qint64 total) {
            if (self)
                self->m_progress->setProgress(id, done, total);
        },
        [self, id, scope, temp, finish, fail](TransferManifest manifest) {
            // With no screen left there is nobody to ask for a target, so the finished file is
            // dropped.
            if (!self || !self->alive()) {
                QFile::remove(temp);
                return;
            }
            self->m_progress->end(id);
            std::optional<QString> chosen;
            try {
                // The name is suggested from the scope captured at the press and the manifest's
                // own export time, not from the state of the scope bar now.
                chosen = plugins().filePicker().saveFile(self, kSaveTitle,
                                                         DataBundleService::bundleFileName(scope, manifest.exportedAt),
                                                         QStringLiteral("Tavrin Backup (*.tvrn)"));
            } catch (const std::exception& e) {
                // The picker runs inside the success callback, after the task's work is done, so
                // its exception is handled on the spot.
                fail(errorText(e));
                return;
            }
            // Tested again because the screen may have gone while the picker was open.
            if (!self || !self->alive()) {
                QFile::remove(temp);
                return;
            }
            // Dismissing the picker is not a failure: the temporary file is deleted and the button
            // freed without a message.
            if (!chosen || chosen->isEmpty()) {
                QFile::remove(temp);
                finish();
                return;
            }
            // Fixed once here, so the removal, the move and the final message all use the same
            // path.
            const QString target = withBundleExtension(*chosen);
            async::run(Lane::Database, self.data(),
                [temp, target] {
                    // QFile's rename and copy do not replace an existing file, so one already at
                    // the target has to go first.
                    QFile::remove(target);
                    if (!QFile::rename(temp, target)) {
                        // Another drive: copy, then drop the temporary file.
                        if (!QFile::copy(temp, target)) {
                            QFile::remove(temp);
                            // Thrown in the work function, this text reaches the user through
                            // `fail`, which is passed below as the error callback.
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
        [self, id, token, finish, fail](const QString& error) {
            // Ends the progress entry for failures and cancellations alike, before the two cases
            // part.
            if (self)
                self->m_progress->end(id);
            // A real failure goes to `fail`, which makes its own check of the screen. A cancelled
            // export only frees the button and shows a notice.
            if (!token.isCancelled()) {
                fail(error);
                return;
            }
            if (!self || !self->alive())
                return;
            finish();
            self->showInfo(kExportCancelled);
        });
}

// Serves the import buttons of both the backup and the Bluetooth tab, which is why the two go busy
// together. The steps are: pick a file, inspect its manifest, ask for confirmation, merge. The
// merge starts only after the dialog has given an answer.
void DataTransferScreen::importBackup()
{
    if (m_importing)
        return;
    // Captures the bare `this`, so it is used only in the synchronous part of the method. The
    // callbacks, which may outlive the screen, go through `self` and reset the three items
    // themselves.
    const auto setImporting = [this](bool on) {
        m_importing = on;
        m_importButton->setBusy(on);
        m_bluetoothImportButton->setBusy(on);
    };
    // Set before the picker opens, so another press meanwhile cannot open a second one.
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
    // Reports a failed inspection and a failed merge alike. It frees both buttons first, so the
    // user can try again.
    const auto fail = [self](const QString& error) {
        if (!self || !self->alive())
            return;
        self->m_importing = false;
        self->m_importButton->setBusy(false);
        self->m_bluetoothImportButton->setBusy(false);
        self->showError(kImportFailedPrefix, error);
    };
    // This first pass returns only the manifest, which the confirmation dialog needs; the merge is
    // a separate task that opens the file by its path again.
    async::run(Lane::Database, this, [file] { return DataBundleService().inspectBundleFile(file); },
        [self, file, fail](TransferManifest manifest) {
            if (!self || !self->alive())
                return;
            // The busy state is given up while the dialog waits for an answer and is taken again
            // when the merge starts, so an unanswered dialog does not block the buttons.
            self->m_importing = false;
            self->m_importButton->setBusy(false);
            self->m_bluetoothImportButton->setBusy(false);
            MergeConfirmDialog::ask(self, manifest, QFileInfo(file).fileName(),
                                    [self, file, fail](std::optional<bool> importSettings) {
                                        // No value means no merge, whereas a value of false is an
                                        // answer: merge without the settings. m_importing is
                                        // tested again because another import may have started
                                        // while the dialog was open, and two merges must not
                                        // overlap.
                                        if (!self || !self->alive() || !importSettings || self->m_importing)
                                            return;
                                        self->m_importing = true;
                                        self->m_importButton->setBusy(true);
                                        self->m_bluetoothImportButton->setBusy(true);
                                        const bool settings = *importSettings;
                                        const TaskProgressStrip::Ticket ticket = self->m_progress->begin(kImporting);
                                        const int id = ticket.id;
                                        const CancelToken token = ticket.token;
                                        async::task(Lane::Database, self.data(), token,
                                            [file, settings](TaskControl& control) {
                                                const MergeImportResult r =
                                                    DataBundleService().mergeImportBundleFile(file, settings, control);
                                                // Recorded in the same task, after the merge has
                                                // returned, so a merge that throws leaves no record.
                                                recordMerge(DatabaseHelper::instance().database(), file, r);
                                                return r;
                                            },
                                            [self, id](qint64 done, qint64 total) {
                                                if (self)
                                                    self->m_progress->setProgress(id, done, total);
                                            },
                                            [self, id](MergeImportResult result) {
                                                if (!self || !self->alive())
                                                    return;
                                                // The strip entry and the busy state are cleared
                                                // before the summary is presented, so the screen is
                                                // ready for another import by then.
                                                self->m_progress->end(id);
                                                self->m_importing = false;
                                                self->m_importButton->setBusy(false);
                                                self->m_bluetoothImportButton->setBusy(false);
                                                MergeSummaryDialog::present(self, result);
                                            },
                                            [self, id, token, fail](const QString& error) {
                                                if (self)
                                                    self->m_progress->end(id);
                                                // A failure goes through `fail`. A cancelled merge
                                                // resets the same state here instead, because `fail`
                                                // would show it as an error.
                                                if (!token.isCancelled()) {
                                                    fail(error);
                                                } else if (self && self->alive()) {
                                                    self->m_importing = false;
                                                    self->m_importButton->setBusy(false);
                                                    self->m_bluetoothImportButton->setBusy(false);
                                                    self->showInfo(kMergeCancelled);
                                                }
                                            });
                                    });
        },
        fail);
}

} // namespace tavrin
