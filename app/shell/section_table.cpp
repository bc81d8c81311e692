#include "section_table.h"

#include "features/products/screens/product_list_screen.h"
#include "features/profit_sharing/screens/profit_sharing_screen.h"
#include "features/reports/screens/sales_report_screen.h"
#include "features/sales/widgets/register_view.h"
#include "features/settings/screens/payment_settings_screen.h"
#include "shell/pos_terminal_screen.h"
#include "shell/section_title_page.h"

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
    auto* settings = new PaymentSettingsScreen();
    // After a reset no shift is left: the frame goes back to the gate as after closing one.
    QObject::connect(settings, &PaymentSettingsScreen::transactionDataReset, context.frame,
                     &PosTerminalScreen::shiftClosed);
    return settings;
}

// A section whose screen is not written yet shows its title.
Section titled(const QString& label, KervoIcon icon)
{
    return {label, icon, false, [label](const SectionContext&) { return new SectionTitlePage(label); }};
}

} // namespace

const QList<Section>& SectionTable::sections()
{
    static const QList<Section> table = {
        {kRegister, KervoIcon::PointOfSale, true, registerScreen},
        {kProducts, KervoIcon::Inventory, false, [](const SectionContext&) { return new ProductListScreen(); }},
        {kProfitSharing, KervoIcon::PieChart, false,
         [](const SectionContext&) { return new ProfitSharingScreen(); }},
        {kReports, KervoIcon::Analytics, false, [](const SectionContext&) { return new SalesReportScreen(); }},
        {kSettings, KervoIcon::QrCode, false, settingsScreen},
    };
    return table;
}

} // namespace tavrin
