/*
 * Turns the outcome of a bundle merge, or a share event, into activity log rows, each appended
 * inside a transaction opened here because AuditLog::append writes within its caller's
 * transaction.
 */
#include "transfer_audit.h"

#include "audit_log.h"
#include "core/database/sqlite_database.h"
#include "features/data_transfer/models/merge_import_result.h"

#include <QFileInfo>

namespace tavrin {

void recordMerge(SqliteDatabase& db, const QString& file, const MergeImportResult& r)
{
    const QJsonObject counts{
        {QStringLiteral("products_added"), r.productsAdded},   {QStringLiteral("products_updated"), r.productsUpdated},
        {QStringLiteral("partners_added"), r.partnersAdded},   {QStringLiteral("partners_updated"), r.partnersUpdated},
        {QStringLiteral("rules_added"), r.rulesAdded},         {QStringLiteral("rules_updated"), r.rulesUpdated},
        {QStringLiteral("shifts_added"), r.shiftsAdded},       {QStringLiteral("shifts_matched"), r.shiftsMatched},
        {QStringLiteral("sales_added"), r.salesAdded},         {QStringLiteral("sales_skipped"), r.salesSkipped},
        {QStringLiteral("media_imported"), r.mediaImported},   {QStringLiteral("settings_applied"), r.settingsApplied},
    };
    // Only the last part of the path is kept, as the target and again in the details, so
    // C:/tmp/shop.zip is logged as shop.zip.
    const QString name = QFileInfo(file).fileName();
    db.transaction([&] {
        AuditLog::append(db, AuditAction::kBundleMerged, name,
                         {{QStringLiteral("file"), name}, {QStringLiteral("after"), counts}});
    });
}

// The action code is stored as passed, with no check against AuditAction, and the target stays
// empty.
void recordShare(SqliteDatabase& db, const QString& action, const QJsonObject& details)
{
    db.transaction([&] { AuditLog::append(db, action, QString(), details); });
}

} // namespace tavrin
