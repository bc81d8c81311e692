#pragma once

#include "features/shifts/models/shift_report.h"

#include "core/database/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

// The stored payment method of a sale.
struct PaymentMethod {
    static inline const QString kCash = QStringLiteral("CASH");
    static inline const QString kGcash = QStringLiteral("GCASH");
    static inline const QString kMaya = QStringLiteral("MAYA");
};

struct SaleItem {
    std::optional<qint64> id;
    std::optional<qint64> saleId;
    std::optional<qint64> productId;
    QString productCode;
    QString productName;
    double unitCapital = 0.0;
    double unitPrice = 0.0;
    qint64 quantity = 0;
    double lineSubtotal = 0.0;
    double lineCost = 0.0;
    double lineProfit = 0.0;

    static SaleItem fromMap(const Row& row);

    // The one line rule: subtotal = price x qty, cost = capital x qty, profit = subtotal - cost,
    // unrounded; id and saleId left empty.
    static SaleItem line(std::optional<qint64> productId, const QString& productCode,
                         const QString& productName, double unitCapital, double unitPrice,
                         qint64 quantity);
};

struct Sale {
    std::optional<qint64> id;
    QString invoiceNumber;
    qint64 shiftId = 0;
    std::optional<QString> customerName;
    std::optional<qint64> priorityNumber;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double totalAmount = 0.0;
    double totalCost = 0.0;
    double netProfit = 0.0;
    QString paymentMethod;
    double amountTendered = 0.0;
    double changeAmount = 0.0;
    QString status = SaleStatus::kCompleted;
    QDateTime createdAt;
    QList<SaleItem> items;

    Sale(); // createdAt defaults to the current time

    static Sale fromMap(const Row& row, QList<SaleItem> items = {});
    OrderedMap toMap() const;
};

} // namespace tavrin
