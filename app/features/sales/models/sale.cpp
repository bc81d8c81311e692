/*
 * Converts sales and their lines between database rows and structs, and computes the amounts of a
 * new line. Rows are read field by field with their stored amounts taken as they are, while
 * SaleItem::line is where a line's amounts are calculated. A sale's lines live in their own table,
 * so they are passed in separately on reading and left out on writing.
 */
#include "sale.h"

#include "core/database/row_reader.h"
#include "core/format.h"
#include "core/platform/clock.h"

namespace tavrin {

using namespace rowread;

// The stored subtotal, cost and profit are not recalculated from price and quantity, so a past
// sale keeps the figures it was recorded with.
SaleItem SaleItem::fromMap(const Row& row)
{
    SaleItem i;
    i.id = optInt(row, QStringLiteral("id"));
    i.saleId = optInt(row, QStringLiteral("sale_id"));
    i.productId = optInt(row, QStringLiteral("product_id"));
    i.productCode = requireText(row, QStringLiteral("product_code"));
    i.productName = requireText(row, QStringLiteral("product_name"));
    i.unitCapital = requireDouble(row, QStringLiteral("unit_capital"));
    i.unitPrice = requireDouble(row, QStringLiteral("unit_price"));
    i.quantity = requireInt(row, QStringLiteral("quantity"));
    i.lineSubtotal = requireDouble(row, QStringLiteral("line_subtotal"));
    i.lineCost = requireDouble(row, QStringLiteral("line_cost"));
    i.lineProfit = requireDouble(row, QStringLiteral("line_profit"));
    return i;
}

// Three pieces at price 25.00 and capital 18.00 give subtotal 75.00, cost 54.00 and profit 21.00.
// A price below the capital gives a negative profit.
SaleItem SaleItem::line(std::optional<qint64> productId, const QString& productCode,
                        const QString& productName, double unitCapital, double unitPrice, qint64 quantity)
{
    SaleItem i;
    i.productId = productId;
    i.productCode = productCode;
    i.productName = productName;
    i.unitCapital = unitCapital;
    i.unitPrice = unitPrice;
    i.quantity = quantity;
    i.lineSubtotal = unitPrice * double(quantity);
    i.lineCost = unitCapital * double(quantity);
    i.lineProfit = i.lineSubtotal - i.lineCost;
    return i;
}

// Both Sale::fromMap and SaleRepository::processSale replace this time with their own.
Sale::Sale() : createdAt(tavrin::now()) {}

// The row may carry extra columns, such as the cashier name joined in by getSaleWithShiftInfo. The
// caller reads the lines itself; without them the list stays empty.
Sale Sale::fromMap(const Row& row, QList<SaleItem> items)
{
    Sale s;
    s.id = optInt(row, QStringLiteral("id"));
    s.invoiceNumber = requireText(row, QStringLiteral("invoice_number"));
    s.shiftId = requireInt(row, QStringLiteral("shift_id"));
    s.customerName = optText(row, QStringLiteral("customer_name"));
    s.priorityNumber = optInt(row, QStringLiteral("priority_number"));
    s.subtotal = requireDouble(row, QStringLiteral("subtotal"));
    s.discountAmount = doubleOr(row, QStringLiteral("discount_amount"), 0.0);
    s.totalAmount = requireDouble(row, QStringLiteral("total_amount"));
    s.totalCost = requireDouble(row, QStringLiteral("total_cost"));
    s.netProfit = requireDouble(row, QStringLiteral("net_profit"));
    s.paymentMethod = requireText(row, QStringLiteral("payment_method"));
    s.amountTendered = requireDouble(row, QStringLiteral("amount_tendered"));
    s.changeAmount = doubleOr(row, QStringLiteral("change_amount"), 0.0);
    // A sale stored without a status counts as completed.
    s.status = optText(row, QStringLiteral("status")).value_or(SaleStatus::kCompleted);
    s.createdAt = requireDateTime(row, QStringLiteral("created_at"));
    s.items = std::move(items);
    return s;
}

// SaleRepository::processSale binds its values in this same column order, so a column added here
// belongs there too.
OrderedMap Sale::toMap() const
{
    return {
        {QStringLiteral("id"), nullable(id)},
        {QStringLiteral("invoice_number"), invoiceNumber},
        {QStringLiteral("shift_id"), shiftId},
        {QStringLiteral("customer_name"), nullable(customerName)},
        {QStringLiteral("priority_number"), nullable(priorityNumber)},
        {QStringLiteral("subtotal"), subtotal},
        {QStringLiteral("discount_amount"), discountAmount},
        {QStringLiteral("total_amount"), totalAmount},
        {QStringLiteral("total_cost"), totalCost},
        {QStringLiteral("net_profit"), netProfit},
        {QStringLiteral("payment_method"), paymentMethod},
        {QStringLiteral("amount_tendered"), amountTendered},
        {QStringLiteral("change_amount"), changeAmount},
        {QStringLiteral("status"), status},
        {QStringLiteral("created_at"), toIsoLocal(createdAt)},
    };
}

} // namespace tavrin
