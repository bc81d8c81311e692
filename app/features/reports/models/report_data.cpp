#include "report_data.h"

#include "features/sales/models/sale.h"

#include <QMap>

#include <algorithm>
#include <iterator>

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

qsizetype OverallReportData::completedCount() const
{
    return qsizetype(std::count_if(allTransactions.cbegin(), allTransactions.cend(), isCompleted));
}

QList<TransactionRow> OverallReportData::completedTransactions() const
{
    QList<TransactionRow> rows;
    rows.reserve(completedCount());
    std::copy_if(allTransactions.cbegin(), allTransactions.cend(), std::back_inserter(rows), isCompleted);
    return rows;
}

} // namespace tavrin
