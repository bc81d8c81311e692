#pragma once

#include "core/database/row.h"
#include "features/profit_sharing/models/partner_share.h"
#include "features/shifts/models/shift_report.h"
#include "features/shifts/models/transaction_list.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

// One cashier's part of a period: completed sales, their net total, voided sales, and sales
// corrected (as the activity log recorded them).
struct CashierSales {
    static inline const QString kTitle = QStringLiteral("Sales by Cashier");
    static inline const QString kCashier = QStringLiteral("Cashier");
    static inline const QString kSales = QStringLiteral("Sales");
    static inline const QString kNetSales = QStringLiteral("Net Sales");
    static inline const QString kVoids = QStringLiteral("Voids");
    static inline const QString kCorrections = QStringLiteral("Corrections");

    QString cashierName;
    qint64 count = 0;
    double netSales = 0.0;
    qint64 voids = 0;
    qint64 corrections = 0;

    bool operator==(const CashierSales&) const = default;

    // Per cashier, by name; `correctionsByInvoice` counts the corrections of each invoice.
    static QList<CashierSales> fromTransactions(const TransactionList& rows,
                                                const QHash<QString, qint64>& correctionsByInvoice);
};

// The period report over a range of calendar days.
struct OverallReportData {
    QDateTime startDate;
    QDateTime endDate;
    qint64 totalCount = 0;
    double grossSales = 0.0;
    double totalDiscounts = 0.0;
    double netSales = 0.0;
    double totalCost = 0.0;
    double grossProfit = 0.0;
    double totalPartnerShare = 0.0;
    QList<PartnerShare> partnerShares;
    // Every listed sale of the range, highest id first; the completed ones are these with the
    // completed status (not kept twice: a long history lists hundreds of thousands).
    TransactionList allTransactions;
    // Filled only while staff and PINs are on.
    QList<CashierSales> byCashier;

    qsizetype completedCount() const;
    // A copy of the completed ones, in list order.
    QList<TransactionRow> completedTransactions() const;
};

} // namespace tavrin
