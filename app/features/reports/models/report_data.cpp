#include "report_data.h"

#include "features/sales/models/sale.h"

#include <QMap>

#include "core/format.h"

namespace tavrin {

QList<CashierSales> CashierSales::fromTransactions(const QList<TransactionRow>& rows,
                                                  const QHash<QString, qint64>& correctionsByInvoice)
{
    QMap<QString, CashierSales> byName;
    for (const TransactionRow& row : rows) {
        CashierSales& c = byName[row.cashierName];
        c.cashierName = row.cashierName;
        if (row.status == SaleStatus::kVoided)
            ++c.voids;
        else {
            ++c.count;
            c.netSales += row.totalAmount;
        }
        c.corrections += correctionsByInvoice.value(row.invoiceNumber);
    }
    return byName.values();
}

} // namespace tavrin
