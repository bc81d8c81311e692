/*
 * Shows cashier totals as a grid of labels that is thrown away and rebuilt on each setRows() call,
 * with the heads in row 0 and one row per cashier below.
 */
#include "cashier_sales_view.h"

#include "core/format.h"
#include "core/theme/kervo_theme.h"

#include <QGridLayout>
#include <QLabel>

namespace tavrin {

CashierSalesView::CashierSalesView(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("cashierSalesView"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(8);
    // Only the name column stretches, so spare width goes there and the figures stay together.
    m_grid->setColumnStretch(0, 1);
}

void CashierSalesView::setRows(const QList<CashierSales>& rows)
{
    // takeAt() hands over the layout item but not its widget's lifetime, so both are deleted;
    // otherwise old labels would stay visible under the new ones.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto cell = [this](const QString& text, int row, int column, const char* role) {
        auto* label = new QLabel(text, this);
        // Keeps a cashier name containing markup characters from being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        if (column == 0) {
            label->setWordWrap(true);
            label->setMinimumWidth(60);
        }
        KervoTheme::setRole(label, QString::fromLatin1(role));
        m_grid->addWidget(label, row, column, column == 0 ? Qt::AlignLeft : Qt::AlignRight);
    };
    const QStringList heads = {CashierSales::kCashier, CashierSales::kSales, CashierSales::kVoids,
                               CashierSales::kCorrections, CashierSales::kNetSales};
    for (int c = 0; c < heads.size(); ++c)
        cell(heads.at(c), 0, c, "fieldLabel");
    for (int r = 0; r < rows.size(); ++r) {
        const CashierSales& s = rows.at(r);
        cell(s.cashierName, r + 1, 0, "plainValue");
        cell(QString::number(s.count), r + 1, 1, "plainValue");
        cell(QString::number(s.voids), r + 1, 2, "plainValue");
        cell(QString::number(s.corrections), r + 1, 3, "plainValue");
        cell(formatMoney(s.netSales), r + 1, 4, "accentValue");
    }
}

} // namespace tavrin
