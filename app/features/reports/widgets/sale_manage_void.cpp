// Voiding the sale: the right to do it, the question, then the write on the database lane.
#include "sale_manage_dialog.h"

#include "core/audit/audit_log.h"
#include "core/platform/async.h"
#include "core/widgets/confirm_dialog.h"
#include "features/reports/screens/reports_hooks.h"
#include "features/sales/repositories/sale_repository.h"

#include <QPointer>

namespace tavrin {

void SaleManageDialog::askVoid()
{
    if (!m_sale || m_busy)
        return;
    // The answer may come after the dialog is gone. A QPointer turns null then, where a captured
    // `this` would dangle.
    QPointer<SaleManageDialog> self(this);
    ReportsHooks::requireRight(this, Right::VoidCorrect, [self] {
        if (self)
            self->confirmVoid();
    });
}

void SaleManageDialog::confirmVoid()
{
    // Tested again because the sale or the busy flag may have changed while the right was being
    // asked for.
    if (!m_sale || m_busy)
        return;
    QPointer<SaleManageDialog> self(this);
    ConfirmDialog::Options options;
    options.title = kVoidTitle;
    options.text = kVoidText;
    options.cancelText = kCancel;
    options.confirmText = kVoidSale;
    options.destructive = true;
    ConfirmDialog::ask(this, options, [self](bool yes) {
        if (!self || !yes)
            return;
        self->setBusy(true);
        const qint64 id = self->m_saleId;
        // Read before the work is handed over, then put in force on the database lane by the
        // Scope, which lasts until voidSale() has returned.
        const AuditActor actor = AuditActor::session();
        async::run(Lane::Database, self.data(),
            [id, actor] {
                const AuditActor::Scope as(actor);
                SaleRepository().voidSale(id);
            },
            [self] {
                if (self)
                    self->finishWith(true);
            },
            [self](const QString& error) {
                if (!self)
                    return;
                // A failed void leaves the dialog open with the error shown and usable again, so
                // the user can retry.
                self->setError(error);
                self->setBusy(false);
            });
    });
}

} // namespace tavrin
