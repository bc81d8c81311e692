#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

// The stored status of a sale (sales are listed in shift and period reports).
struct SaleStatus {
    static inline const QString kCompleted = QStringLiteral("COMPLETED");
    static inline const QString kVoided = QStringLiteral("VOIDED");
};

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
