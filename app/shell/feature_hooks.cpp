/*
 * Supplies the functions through which one feature opens another's dialogs, cards and banners.
 * install() goes through the settings, products, reports and shifts hooks and sets those still
 * empty, so a second call changes nothing and a hook set beforehand wins.
 */
#include "feature_hooks.h"

#include "core/platform/app_version.h"
#include "core/platform/plugins.h"
#include "core/widgets/snack_bar.h"
#include "features/backup/widgets/backup_card.h"
#include "features/backup/widgets/backup_warning_banner.h"
#include "features/data_transfer/screens/data_transfer_screen.h"
#include "features/products/screens/products_hooks.h"
#include "features/profit_sharing/widgets/product_profit_sharing_dialog.h"
#include "features/reports/screens/reports_hooks.h"
#include "features/settings/screens/settings_hooks.h"
#include "features/settings/widgets/app_update_dialog.h"
#include "features/shifts/screens/shifts_hooks.h"
#include "features/spreadsheets/services/catalog_import_service.h"
#include "features/spreadsheets/widgets/catalog_import_dialog.h"
#include "features/spreadsheets/widgets/report_spreadsheet_button.h"
#include "features/staff/widgets/access_guard.h"
#include "features/staff/widgets/staff_access_dialog.h"

#include <utility>

namespace tavrin {

namespace {

// The value's type is separate from the hook's, so a lambda or a function pointer can be passed
// straight in and is converted on assignment.
template <typename Hook, typename Value>
void fill(Hook& hook, Value value)
{
    if (!hook)
        hook = std::move(value);
}

// open() returns at once, so the dialog must be on the heap and deletes itself when closed. A
// caller must not keep the pointer beyond that.
void openDeletingOnClose(QDialog* dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void installSettingsHooks()
{
    fill(SettingsHooks::openDataTransfer, [](QWidget* screen, std::function<void()> closed) {
        DataTransferScreen::open(screen, std::move(closed));
    });
    fill(SettingsHooks::openUpdateDialog, [](QWidget* screen) { openDeletingOnClose(new AppUpdateDialog(screen)); });
    // Handed over as a plain pair, version first and build number second, so the settings need not
    // know AppVersion.
    fill(SettingsHooks::currentAppVersion, [] {
        const AppVersion v = currentAppVersion();
        return std::make_pair(v.version, v.buildNumber);
    });
    fill(SettingsHooks::backupCard, [](QWidget* parent, std::function<void()> restored) -> QWidget* {
        auto* card = new BackupCard(parent);
        // The card is the context of the connection, so the callback is dropped along with the
        // card. It is called without a test for empty, so callers must pass a real function.
        QObject::connect(card, &BackupCard::restored, card, [restored = std::move(restored)] { restored(); });
        return card;
    });
    fill(SettingsHooks::openStaffAccess, [](QWidget* screen) { openDeletingOnClose(new StaffAccessDialog(screen)); });
}

void installProductsHooks()
{
    fill(ProductsHooks::openProfitSharing, [](QWidget* screen, const Product& product, std::function<void()> changed) {
        openDeletingOnClose(new ProductProfitSharingDialog(product, std::move(changed), screen));
    });
    // Picks a file first and builds the dialog only if there is one; cancelling ends here without
    // calling `imported`. On success the summary is shown on the screen before `imported` runs.
    fill(ProductsHooks::importCatalog, [](QWidget* screen, std::function<void()> imported) {
        const auto path = plugins().filePicker().openFile(screen, CatalogImportDialog::kPickTitle,
                                                          CatalogImportDialog::kFilter);
        if (!path)
            return;
        auto* dialog = new CatalogImportDialog(*path, screen);
        // The screen, not the dialog, is the context here: the handler uses the screen, and the
        // connection ends if that is destroyed first.
        QObject::connect(dialog, &CatalogImportDialog::imported, screen,
                         [screen, imported = std::move(imported)](const ImportResult& result) {
                             SnackBar::show(screen, CatalogImportService::summary(result), SnackBar::Kind::Info);
                             imported();
                         });
        openDeletingOnClose(dialog);
        // Started only after the signal is connected and the dialog is open, so a result cannot
        // arrive before someone listens.
        dialog->start();
    });
}

} // namespace

void FeatureHooks::install()
{
    installSettingsHooks();
    installProductsHooks();
    fill(ReportsHooks::spreadsheetButton, [](ReportsHooks::Range range, QWidget* parent) -> QWidget* {
        return new ReportSpreadsheetButton(std::move(range), parent);
    });
    // Passed as it is, so reports ask for a right through the same guard as the frame's sections.
    fill(ReportsHooks::require, &AccessGuard::require);
    fill(ShiftsHooks::backupBanner, [](QWidget* parent) -> QWidget* { return new BackupWarningBanner(parent); });
}

} // namespace tavrin
