#pragma once

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "features/shifts/models/shift.h"
#include "support/test_env.h"
#include "support/test_products.h"

#include <gtest/gtest.h>

namespace tavrin::test {

// Inserts the product and returns it with its new id.
inline Product storeProduct(Product p)
{
    p.id = DatabaseHelper::instance().database().insert(QStringLiteral("products"), p.toMap());
    return p;
}

// Shift 7, open, stored in the database (sales are recorded only on an open shift).
inline Shift openShift()
{
    Shift s;
    s.id = 7;
    s.cashierName = QStringLiteral("Maria Santos");
    s.startingCash = 1500.0;
    s.expectedCash = 1500.0;
    SqliteDatabase& db = DatabaseHelper::instance().database();
    if (db.scalar(QStringLiteral("SELECT id FROM shifts WHERE id = 7")).isNull())
        db.insert(QStringLiteral("shifts"), s.toMap());
    return s;
}

// A fresh database with a small catalogue: two drinks, a snack, and a retired product.
class RegisterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        cola = storeProduct(makeProduct("BEV-001", "Coke Mismo", 15, 20, 24, "Beverages"));
        water = storeProduct(makeProduct("BEV-002", "Nature Spring 500ml", 9, 12, 0, "Beverages"));
        chips = storeProduct(makeProduct("SNK-001", "Piattos Cheese", 14, 18.5, 30, "Snacks"));
        Product retired = makeProduct("OLD-001", "Retired Candy", 1, 2, 5, "Candy");
        retired.isActive = false;
        storeProduct(retired);
    }
    void TearDown() override { async::waitForIdle(); }

    Product cola, water, chips;
};

} // namespace tavrin::test
