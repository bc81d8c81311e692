#include "section_table.h"

#include "core/platform/app_version.h"
#include "features/activity/screens/activity_screen.h"
#include "features/data_transfer/screens/data_transfer_screen.h"
#include "features/products/screens/product_list_screen.h"
#include "features/profit_sharing/screens/profit_sharing_screen.h"
#include "features/reports/screens/sales_report_screen.h"
#include "features/sales/widgets/register_view.h"
#include "features/settings/screens/payment_settings_screen.h"
#include "features/settings/screens/settings_hooks.h"
#include "features/settings/widgets/app_update_dialog.h"
#include "features/staff/services/access_session.h"
#include "shell/pos_terminal_screen.h"

namespace tavrin {

namespace {

QWidget* registerScreen(const SectionContext& context)
{
    auto* view = new RegisterView(context.registerState);
    QObject::connect(context.frame, &PosTerminalScreen::layoutChanged, view, &RegisterView::setLayoutMode);
    return view;
}

// The settings screen reaches data transfer, the update dialog and the version through
// these hooks, so it needs neither feature's classes.
void installSettingsHooks()
{
    if (!SettingsHooks::openDataTransfer)
        SettingsHooks::openDataTransfer = [](QWidget* screen, std::function<void()> closed) {
            DataTransferScreen::open(screen, std::move(closed));
        };
    if (!SettingsHooks::openUpdateDialog)
        SettingsHooks::openUpdateDialog = [](QWidget* screen) {
            auto* dialog = new AppUpdateDialog(screen);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        };
    if (!SettingsHooks::currentAppVersion)
        SettingsHooks::currentAppVersion = [] {
            const AppVersion v = currentAppVersion();
            return std::make_pair(v.version, v.buildNumber);
        };
}

QWidget* settingsScreen(const SectionContext& context)
{
    installSettingsHooks();
    auto* settings = new PaymentSettingsScreen();
    // After a reset no shift is left: the frame goes back to the gate as after closing one.
    QObject::connect(settings, &PaymentSettingsScreen::transactionDataReset, context.frame,
                     &PosTerminalScreen::shiftClosed);
    return settings;
}

// Whoever may not see the whole report sees only the sales of the shift they are in.
QWidget* reportsScreen(const SectionContext& context)
{
    if (!AccessSession::instance().allows(Right::Reports) && context.shift.id)
        return new SalesReportScreen(context.shift.id);
    return new SalesReportScreen();
}

} // namespace

const QList<Section>& SectionTable::sections()
{
    static const QList<Section> table = {
        {kRegister, KervoIcon::PointOfSale, true, registerScreen},
        {kProducts, KervoIcon::Inventory, false, [](const SectionContext&) { return new ProductListScreen(); },
         Right::Products},
        {kProfitSharing, KervoIcon::PieChart, false,
         [](const SectionContext&) { return new ProfitSharingScreen(); }, Right::ProfitSharing},
        // A cashier sees their shift's sales here; voids and corrections ask for a PIN themselves.
        {kReports, KervoIcon::Analytics, false, reportsScreen, Right::OwnShiftSales},
        {kSettings, KervoIcon::QrCode, false, settingsScreen, Right::PaymentStoreSettings},
        {kActivity, KervoIcon::Clipboard, false, [](const SectionContext&) { return new ActivityScreen(); },
         Right::Activity, true},
    };
    return table;
}

} // namespace tavrin
