/*
 * Leads an import from choosing a file to the merged result. start() opens the picker, has the
 * manifest read on the database lane and asks the user; merge() runs only after a positive answer,
 * as a task that can be cancelled. The busy state covers the picking, the reading and the merging,
 * but not the question in between, and buttons elsewhere follow it through a signal.
 */
#include "bundle_file_importer.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/widgets/merge_dialogs.h"
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/data_transfer/widgets/transfer_parts.h"
#include "features/data_transfer/widgets/transfer_texts.h"

#include <QFileInfo>
#include <QPointer>

namespace tavrin {

using namespace transfer_parts;

// The dialog parent is also the QObject parent, so the importer is deleted together with it.
BundleFileImporter::BundleFileImporter(TransferPage* page, QWidget* dialogParent)
    : QObject(dialogParent), m_page(page), m_dialogParent(dialogParent)
{
}

void BundleFileImporter::setBusy(bool busy)
{
    m_busy = busy;
    // Emitted on each call, even when the value has not changed, so receivers must cope with
    // repeats.
    Q_EMIT busyChanged(busy);
}

void BundleFileImporter::failed(const QString& error)
{
    setBusy(false);
    m_page->showError(kImportFailedPrefix, error);
}

void BundleFileImporter::start()
{
    if (m_busy || !m_page->alive())
        return;
    // Set before the picker opens, since a picker with its own event loop could let another click
    // reach start().
    setBusy(true);
    std::optional<QString> path;
    try {
        path = plugins().filePicker().openFile(m_dialogParent, kOpenTitle, kOpenFilter);
    } catch (const std::exception& e) {
        failed(errorText(e));
        return;
    }
    if (!path || path->isEmpty()) {
        setBusy(false);
        return;
    }
    const QString file = *path;
    QPointer<BundleFileImporter> self(this);
    async::run(Lane::Database, this, [file] { return DataBundleService().inspectBundleFile(file); },
        [self, file](TransferManifest manifest) {
            if (!self || !self->m_page->alive())
                return;
            // Released before the question, so declining it needs no further clean-up.
            self->setBusy(false);
            MergeConfirmDialog::ask(self->m_dialogParent, manifest, QFileInfo(file).fileName(),
                                    [self, file](std::optional<bool> importSettings) {
                                        // No value means the user declined, while false still
                                        // merges, only without the settings. m_busy is tested
                                        // again because another import may have started while the
                                        // question was open.
                                        if (!self || !self->m_page->alive() || !importSettings || self->m_busy)
                                            return;
                                        self->merge(file, *importSettings);
                                    });
        },
        [self](const QString& error) {
            if (self && self->m_page->alive())
                self->failed(error);
        });
}

void BundleFileImporter::merge(const QString& file, bool settings)
{
    setBusy(true);
    QPointer<BundleFileImporter> self(this);
    m_page->runTask(this, TransferTexts::kImporting,
        [file, settings](TaskControl& control) { return mergeBundleFile(file, settings, control); },
        [self](MergeImportResult result) {
            if (!self || !self->m_page->alive())
                return;
            self->setBusy(false);
            MergeSummaryDialog::present(self->m_dialogParent, result);
        },
        [self](const QString& error, bool cancelled) {
            if (!self || !self->m_page->alive())
                return;
            // A cancelled merge skips failed(), so it must clear the busy state itself.
            if (!cancelled) {
                self->failed(error);
                return;
            }
            self->setBusy(false);
            self->m_page->showInfo(TransferTexts::kMergeCancelled);
        });
}

} // namespace tavrin
