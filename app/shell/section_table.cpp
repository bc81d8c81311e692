#include "section_table.h"

#include "features/sales/widgets/register_view.h"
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
        titled(kProducts, KervoIcon::Inventory),
        titled(kProfitSharing, KervoIcon::PieChart),
        titled(kReports, KervoIcon::Analytics),
        titled(kSettings, KervoIcon::QrCode),
    };
    return table;
}

} // namespace tavrin
