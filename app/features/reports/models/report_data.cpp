/*
 * Derives per-cashier figures and the completed sales of a period by walking its transaction list,
 * which stays unchanged.
 */
#include "report_data.h"

#include "features/sales/models/sale.h"

#include <QMap>

#include <algorithm>
#include <iterator>

#include "core/format.h"

namespace tavrin {

QList<CashierSales> CashierSales::fromTransactions(const TransactionList& rows,
                                                  const QHash<QString, qint64>& correctionsByInvoice)
{
    // Keyed by name, so the result comes out sorted by name and cashiers sharing a name are
    // merged.
    QMap<QString, CashierSales> byName;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        CashierSales& c = byName[rows.cashierName(i)];
        c.cashierName = rows.cashierName(i);
        // A voided sale adds nothing to the net total: rows of 250 and a voided 100 give count 1,
        // voids 1, netSales 250.
        if (rows.status(i) == SaleStatus::kVoided)
            ++c.voids;
        else {
            ++c.count;
            c.netSales += rows.totalAmount(i);
        }
        // Voided sales get their corrections too; an invoice absent from the hash adds 0.
        if (!correctionsByInvoice.isEmpty())
            c.corrections += correctionsByInvoice.value(rows.invoiceNumber(i));
    }
    return byName.values();
}

qsizetype OverallReportData::completedCount() const
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < allTransactions.size(); ++i)
        count += allTransactions.isCompleted(i) ? 1 : 0;
    return count;
}

QList<TransactionRow> OverallReportData::completedTransactions() const
{
    QList<TransactionRow> rows;
    // Costs an extra pass over the list, but spares reallocations while appending.
    rows.reserve(completedCount());
    for (qsizetype i = 0; i < allTransactions.size(); ++i)
        if (allTransactions.isCompleted(i))
            rows.append(allTransactions.at(i));
    return rows;
}

} // namespace tavrin
