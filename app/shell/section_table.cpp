#include "section_table.h"

#include "features/activity/screens/activity_screen.h"
#include "features/products/screens/product_list_screen.h"
#include "features/profit_sharing/screens/profit_sharing_screen.h"
#include "features/reports/screens/sales_report_screen.h"
#include "features/sales/widgets/register_view.h"
#include "features/settings/screens/payment_settings_screen.h"
#include "shell/feature_hooks.h"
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

QWidget* settingsScreen(const SectionContext& context)
{
    FeatureHooks::install();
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
