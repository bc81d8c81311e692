#pragma once

#include "core/database/row.h"
#include "features/profit_sharing/models/partner_share.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

// One sale of a report's transaction list: columns of the sale and the cashier of its shift.
struct TransactionRow {
    qint64 id = 0;
    QString invoiceNumber;
    std::optional<QString> customerName;
    std::optional<qint64> priorityNumber;
    QString status;
    QString createdAt;          // as stored: ISO-8601 local text
    QString paymentMethod;
    double totalAmount = 0.0;
    double totalCost = 0.0;
    double netProfit = 0.0;
    QString cashierName;

    // createdAt read as a date-time (invalid when the stored text is not one).
    QDateTime createdAtTime() const;
};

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
    static QList<CashierSales> fromTransactions(const QList<TransactionRow>& rows,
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
    QList<TransactionRow> completedTransactions;
    QList<TransactionRow> allTransactions;
    // Filled only while staff and PINs are on.
    QList<CashierSales> byCashier;
};

// The report of one cash-drawer shift.
struct ShiftReportData {
    qint64 id = 0;
    QString cashierName;
    QString status = QStringLiteral("OPEN");
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    double startingCash = 0.0;
    double expectedCash = 0.0;
    double actualCash = 0.0;
    double cashDifference = 0.0;
    std::optional<QString> notes;
    qint64 totalCount = 0;
    double cashSales = 0.0;
    double digitalSales = 0.0;
    double totalSales = 0.0;
    double totalCost = 0.0;
    double grossProfit = 0.0;
    QList<TransactionRow> transactions;
};

} // namespace tavrin
