/*
 * Exports a backup bundle to a file the user names and offers a button that imports one. An export
 * runs in three steps: the page's task writes a temporary bundle, saveAs() asks for a destination,
 * and a job on the database lane moves the file there. The user can close the page during any
 * step, so each continuation checks the tab and the page again. Endings that still find both alive
 * go through exportFinished(), which allows the next export.
 */
#include "backup_file_tab.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/widgets/bundle_file_importer.h"
#include "features/data_transfer/widgets/busy_text_button.h"
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/data_transfer/widgets/transfer_parts.h"
#include "features/data_transfer/widgets/transfer_texts.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace tavrin {

using namespace transfer_parts;

BackupFileTab::BackupFileTab(TransferPage* page, BundleFileImporter* importer, QWidget* parent)
    : QWidget(parent), m_page(page)
{
    QVBoxLayout* layout = tabLayout(this);
    auto* exportCard = new Card(kExportTitle, kExportNote, this, QStringLiteral("exportCard"));
    exportCard->setMaximumWidth(kCardMaxWidth);
    m_exportButton = new BusyTextButton(kExportButton, kExporting, exportCard);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    exportCard->body()->addWidget(m_exportButton);
    layout->addWidget(exportCard);
    auto* importCard = new Card(kImportTitle, kImportNote, this, QStringLiteral("importCard"));
    importCard->setMaximumWidth(kCardMaxWidth);
    auto* importButton = new BusyTextButton(kImportButton, TransferTexts::kImporting, importCard);
    importButton->setObjectName(QStringLiteral("importButton"));
    importCard->body()->addWidget(importButton);
    layout->addWidget(importCard);
    layout->addStretch(1);
    connect(m_exportButton, &QPushButton::clicked, this, &BackupFileTab::exportBackup);
    connect(importButton, &QPushButton::clicked, importer, &BundleFileImporter::start);
    // The importer tracks the import, not this tab, so the button also turns busy when the import
    // was started elsewhere.
    connect(importer, &BundleFileImporter::busyChanged, importButton, &BusyTextButton::setBusy);
}

QString BackupFileTab::withBundleExtension(const QString& path)
{
    // "shop" becomes "shop.tvrn" and "shop.zip" becomes "shop.zip.tvrn", while "shop.TVRN" stays
    // as it is.
    return path.endsWith(kBundleExtension, Qt::CaseInsensitive) ? path : path + kBundleExtension;
}

void BackupFileTab::exportFinished()
{
    m_exporting = false;
    m_exportButton->setBusy(false);
}

void BackupFileTab::exportFailed(const QString& error)
{
    // The button is released first, so the user can try again once the error is shown.
    exportFinished();
    m_page->showError(kExportFailedPrefix, error);
}

void BackupFileTab::exportBackup()
{
    if (m_exporting || !m_page->alive())
        return;
    // Stays set through the task, the save dialog and the move. A new way out that skips
    // exportFinished() while the page is open would leave the button disabled.
    m_exporting = true;
    m_exportButton->setBusy(true);
    // Scope and settings are read once, at the click, and copied into the task, so later changes
    // on the page do not affect this export.
    const TransferScope scope = m_page->scope();
    const bool settings = m_page->includeSettings();
    const QString temp = tempBundlePath(QStringLiteral("export"));
    // Becomes null when the tab is destroyed, which the callbacks below can test; a captured plain
    // pointer would dangle.
    QPointer<BackupFileTab> self(this);
    m_page->runTask(this, kExporting,
        [scope, settings, temp](TaskControl& control) {
            DataBundleService service;
            return service.exportBundleToFile(temp, scope, settings, control);
        },
        [self, scope, temp](TransferManifest manifest) {
            // The bundle is already written but nobody is left to name a destination, so it is
            // dropped.
            if (!self || !self->m_page->alive()) {
                QFile::remove(temp);
                return;
            }
            self->saveAs(temp, DataBundleService::bundleFileName(scope, manifest.exportedAt));
        },
        [self, temp](const QString& error, bool cancelled) {
            // Comes before the check so that a partly written file goes even when the tab is gone.
            // Removing a file that does not exist just returns false.
            QFile::remove(temp);
            if (!self || !self->m_page->alive())
                return;
            if (!cancelled) {
                self->exportFailed(error);
                return;
            }
            self->exportFinished();
            self->m_page->showInfo(TransferTexts::kExportCancelled);
        });
}

// Asks where the written bundle goes and moves it there; the temporary file never stays.
void BackupFileTab::saveAs(const QString& temp, const QString& suggestedName)
{
    // The picker may run its own event loop, in which the page can close.
    QPointer<BackupFileTab> self(this);
    std::optional<QString> chosen;
    // The picker can throw. Catching it here is what lets the temporary file be removed and the
    // button be released.
    try {
        chosen = plugins().filePicker().saveFile(this, kSaveTitle, suggestedName, kSaveFilter);
    } catch (const std::exception& e) {
        QFile::remove(temp);
        if (self && m_page->alive())
            exportFailed(errorText(e));
        return;
    }
    // self must be tested first: m_page is a member, and reading it after the tab was destroyed
    // would touch freed memory.
    if (!self || !m_page->alive()) {
        QFile::remove(temp);
        return;
    }
    // No value and an empty path both count as backing out, so the export ends without a message.
    if (!chosen || chosen->isEmpty()) {
        QFile::remove(temp);
        exportFinished();
        return;
    }
    const QString target = withBundleExtension(*chosen);
    async::run(Lane::Database, this,
        [temp, target] {
            // QFile::rename() and QFile::copy() refuse to replace an existing file, so an older
            // one of that name has to go first.
            QFile::remove(target);
            if (!QFile::rename(temp, target)) {
                // Another drive: copy, then drop the temporary file.
                if (!QFile::copy(temp, target)) {
                    QFile::remove(temp);
                    throw AppError(kCouldNotWrite.arg(QDir::toNativeSeparators(target)));
                }
                QFile::remove(temp);
            }
            return target;
        },
        [self](QString written) {
            // The backup is already in place here, so a closed page only means that the message is
            // skipped.
            if (!self || !self->m_page->alive())
                return;
            self->exportFinished();
            self->m_page->showInfo(kBackupSavedPrefix + QDir::toNativeSeparators(written));
        },
        [self, temp](const QString& error) {
            QFile::remove(temp);
            if (self && self->m_page->alive())
                self->exportFailed(error);
        });
}

} // namespace tavrin
