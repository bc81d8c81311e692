/*
 * Runs the admin tool's import, export and backup jobs: services built on the caller's database do
 * the work, and the functions here choose the target, print what came of it and return 0. Failures
 * noticed here are thrown as AppError and not returned as another code. Import is the one job in
 * stages: a preview settles what would happen to the rows, and the report, the dry run and the
 * write are all fed from that same preview.
 */
#include "spreadsheet_commands.h"

#include "terminal.h"

#include "core/errors.h"
#include "core/platform/clock.h"
#include "features/backup/services/backup_service.h"
#include "features/backup/services/backup_settings.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/spreadsheets/services/catalog_import_service.h"
#include "features/spreadsheets/services/spreadsheet_export_service.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace tavrin::admin {


int runCatalogImport(SqliteDatabase& db, const QString& file, bool dryRun)
{
    CatalogImportService service(db);
    // The preview carries the column mapping, the ignored headers and the add, update and skip
    // counts, so everything up to apply() works without a write being asked for.
    const ImportPreview preview = service.preview(file);
    // Without a person to ask, a file none of whose headers is known is refused.
    if (!CatalogImportService::hasAnyColumn(preview.mapping))
        throw AppError(CatalogImportService::kNoKnownColumn);
    if (!preview.ignoredColumns.isEmpty())
        out(QStringLiteral("Ignored columns: %1").arg(preview.ignoredColumns.join(QStringLiteral(", "))));
    // Goes over the whole range from 0 to rowCount() before anything is applied, so a dry run
    // lists the same skipped rows as a real one.
    CatalogImportService::readRows(preview, 0, preview.rowCount(), [](qint64, ImportRow&& row) {
        if (row.action == ImportRow::Action::Skip)
            out(QStringLiteral("Row %1 skipped: %2").arg(row.record).arg(row.error));
    });
    // Must stay ahead of apply(). The three counts go through the same summary() as a real import,
    // so both runs word their result alike.
    if (dryRun) {
        out(QStringLiteral("Dry run: %1").arg(CatalogImportService::summary({preview.adds, preview.updates,
                                                                                       preview.skips})));
        return 0;
    }
    out(CatalogImportService::summary(service.apply(preview)));
    return 0;
}

int runCatalogExport(SqliteDatabase& db, const QString& file)
{
    // Without a file name the export lands in the current directory under a name made from today's
    // date.
    const QString target = file.isEmpty()
        ? QDir::current().filePath(SpreadsheetExportService::catalogFileName(tavrin::now().date()))
        : QFileInfo(file).absoluteFilePath();
    const qint64 rows = SpreadsheetExportService(db).exportCatalogCsv(target);
    out(QStringLiteral("Wrote %1 (%2 products)").arg(QDir::toNativeSeparators(target)).arg(rows));
    return 0;
}

int runReportExport(SqliteDatabase& db, const QDate& from, const QDate& to, const QString& csv, const QString& xlsx)
{
    SpreadsheetExportService service(db);
    // The CSV path wins when both are given; the choice of exporter below tests the same condition
    // and has to stay in step with it.
    const QString target = QFileInfo(csv.isEmpty() ? xlsx : csv).absoluteFilePath();
    const ReportExportCounts c = csv.isEmpty() ? service.exportReportXlsx(target, from, to)
                                               : service.exportReportCsv(target, from, to);
    out(QStringLiteral("Wrote %1 (%2 transactions, %3 products, %4 days)")
                     .arg(QDir::toNativeSeparators(target))
                     .arg(c.transactions)
                     .arg(c.products)
                     .arg(c.days));
    return 0;
}

int runBackup(SqliteDatabase& db, const QString& folder, bool ownDatabase)
{
    const QString target = folder.isEmpty() ? BackupSettings::folder() : QFileInfo(folder).absoluteFilePath();
    BackupService service(db, DataBundleService::getMediaDir(), Clock::current());
    // Only a backup of the program's own database speaks for the status the program shows.
    const bool record = !ownDatabase;
    // A run that is not recorded starts from an empty status, so nothing of the stored one reaches
    // its result.
    const BackupStatus before = record ? BackupSettings::status() : BackupStatus{};
    const BackupStatus after = service.backUpAndRecord(target, BackupSettings::isDefaultFolder(target), before);
    // Saved before the error is looked at, so a failed backup is recorded too; throwing first
    // would leave the old status standing.
    if (record)
        BackupSettings::saveStatus(after);
    if (!after.lastError.isEmpty())
        throw AppError(after.lastError);
    out(QStringLiteral("Wrote %1 (%2 bytes), verified")
                     .arg(QDir::toNativeSeparators(after.lastVerifiedPath))
                     .arg(after.lastVerifiedSize));
    return 0;
}

} // namespace tavrin::admin
