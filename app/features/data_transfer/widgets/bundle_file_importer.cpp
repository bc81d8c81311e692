#include "bundle_file_importer.h"

#include "core/audit/transfer_audit.h"
#include "core/database/database_helper.h"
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

BundleFileImporter::BundleFileImporter(TransferPage* page, QWidget* dialogParent)
    : QObject(dialogParent), m_page(page), m_dialogParent(dialogParent)
{
}

void BundleFileImporter::setBusy(bool busy)
{
    m_busy = busy;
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
            self->setBusy(false);
            MergeConfirmDialog::ask(self->m_dialogParent, manifest, QFileInfo(file).fileName(),
                                    [self, file](std::optional<bool> importSettings) {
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
    const TaskProgressStrip::Ticket ticket = m_page->progress()->begin(TransferTexts::kImporting);
    const int id = ticket.id;
    const CancelToken token = ticket.token;
    async::task(Lane::Database, this, token,
        [file, settings](TaskControl& control) {
            const MergeImportResult r = DataBundleService().mergeImportBundleFile(file, settings, control);
            recordMerge(DatabaseHelper::instance().database(), file, r);
            return r;
        },
        [self, id](qint64 done, qint64 total) {
            if (self)
                self->m_page->progress()->setProgress(id, done, total);
        },
        [self, id](MergeImportResult result) {
            if (!self || !self->m_page->alive())
                return;
            self->m_page->progress()->end(id);
            self->setBusy(false);
            MergeSummaryDialog::present(self->m_dialogParent, result);
        },
        [self, id, token](const QString& error) {
            if (self)
                self->m_page->progress()->end(id);
            if (!self || !self->m_page->alive())
                return;
            if (!token.isCancelled()) {
                self->failed(error);
                return;
            }
            self->setBusy(false);
            self->m_page->showInfo(TransferTexts::kMergeCancelled);
        });
}

} // namespace tavrin
