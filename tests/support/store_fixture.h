/*
 * Gives a test an empty store at a known moment, with shortcuts that fill it and read it back.
 * SetUp wipes the database and installs the fixed clock before the test body runs, and TearDown
 * takes the clock out again. Products and shifts go in through their repositories, while raw sales
 * and the read helpers talk SQL straight to the shared connection, so a test can compare what a
 * repository did with what the tables hold.
 */
#pragma once

#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "features/products/models/product.h"
#include "features/products/repositories/product_repository.h"
#include "features/sales/models/sale.h"
#include "features/shifts/repositories/shift_repository.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrin::test {

// A fresh database file in the test HOME and a clock fixed at 2026-03-15 10:00.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        clock = std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        Clock::install(clock);
    }
    // The installed clock is shared by the whole process, so leaving it in place would carry the
    // fixed time into the next test.
    void TearDown() override { Clock::install(nullptr); }

    // Asks the helper on each call, because freshDatabase() drops the cached connection and a
    // reference kept across it would be stale.
    static SqliteDatabase& db() { return DatabaseHelper::instance().database(); }

    static qint64 addProduct(const QString& code, const QString& name, const QString& category = QStringLiteral("General"),
                             double capital = 8.0, double price = 12.5, qint64 stock = 100)
    {
        Product p;
        p.code = code;
        p.name = name;
        p.category = category;
        p.capitalPrice = capital;
        p.sellingPrice = price;
        p.stockQuantity = stock;
        return ProductRepository().insertProduct(p);
    }

    static qint64 openShift(double startingCash = 1000.0, const QString& cashier = QStringLiteral("Ana"))
    {
        return ShiftRepository().startShift(cashier, QString(), startingCash);
    }

    static double expectedCash(qint64 shiftId)
    {
        return db().scalar(QStringLiteral("SELECT expected_cash FROM shifts WHERE id = ?"), {shiftId}).toDouble();
    }

    static qint64 stockOf(qint64 productId)
    {
        return db().scalar(QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {productId}).toLongLong();
    }

    static qint64 count(const QString& table)
    {
        // The name is joined into the text because SQL cannot bind a table name as a parameter.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    // A sale row written directly, as an import from another device would leave it.
    static qint64 insertRawSale(const QString& invoice, qint64 shiftId, double total,
                                const QString& method = QStringLiteral("CASH"),
                                const QString& status = QStringLiteral("COMPLETED"),
                                const QString& createdAt = QStringLiteral("2026-03-15T09:00:00.000"))
    {
        // Writes the sales row alone: no sale_items, and no step here adjusts stock or the shift's
        // expected cash. With total_cost 0 the net_profit equals the total, and the default
        // created_at lies one hour before the fixed clock.
        return db().insert(QStringLiteral("sales"),
                           {{QStringLiteral("invoice_number"), invoice},
                            {QStringLiteral("shift_id"), shiftId},
                            {QStringLiteral("subtotal"), total},
                            {QStringLiteral("total_amount"), total},
                            {QStringLiteral("total_cost"), 0.0},
                            {QStringLiteral("net_profit"), total},
                            {QStringLiteral("payment_method"), method},
                            {QStringLiteral("amount_tendered"), total},
                            {QStringLiteral("status"), status},
                            {QStringLiteral("created_at"), createdAt}});
    }

    std::shared_ptr<FixedClock> clock;
};

} // namespace tavrin::test
