#pragma once

#include "core/database/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

inline const QString kSaleCompleted = QStringLiteral("COMPLETED");
inline const QString kSaleVoided = QStringLiteral("VOIDED");
inline const QString kPaymentCash = QStringLiteral("CASH");
inline const QString kPaymentGcash = QStringLiteral("GCASH");
inline const QString kPaymentMaya = QStringLiteral("MAYA");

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
    QString status = kSaleCompleted;
    QDateTime createdAt;
    QList<SaleItem> items;

    Sale(); // createdAt defaults to the current time

    static Sale fromMap(const Row& row, QList<SaleItem> items = {});
    OrderedMap toMap() const;
};

} // namespace tavrin
