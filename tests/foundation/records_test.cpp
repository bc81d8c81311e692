/*
 * Checks how database rows become records and how records become maps again. Small builders give
 * one valid row each for a product, a sale and a shift, and the tests change or remove a single
 * column to see which values get a default and which throw FormatError. Further tests cover the
 * figures and texts that records work out themselves: margins, line totals, share badges and scope
 * descriptions. No database is opened. The one state shared between tests is the installed Clock,
 * which the copy test replaces and has to give back.
 */
#include "core/errors.h"
#include "core/platform/clock.h"
#include "features/products/models/product.h"
#include "features/profit_sharing/models/partner.h"
#include "features/profit_sharing/models/profit_sharing_rule.h"
#include "features/sales/models/sale.h"
#include "features/shifts/models/shift.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The 250 milliseconds are there on purpose: they show that reading and writing a timestamp keeps
// the fraction.
const QString kTs = QStringLiteral("2025-06-01T09:30:00.250");

// Stored types are mixed deliberately: capital_price is an integer and selling_price a double, and
// both must read as doubles. The two optional texts are null.
Row productRow()
{
    return {{"id", qint64(7)}, {"code", "P7"}, {"name", "Soap"}, {"description", QVariant()},
            {"capital_price", 75}, {"selling_price", 100.0}, {"stock_quantity", qint64(4)},
            {"image_path", QVariant()}, {"category", "Bath"}, {"is_active", 1},
            {"created_at", kTs}, {"updated_at", kTs}};
}

// Leaves out status, the discount, the change, the customer and the priority number, so reading it
// exercises the rules for absent columns.
Row saleRow()
{
    return {{"id", 1}, {"invoice_number", "INV-20250601-0001"}, {"shift_id", 2}, {"subtotal", 10},
            {"total_amount", 10.0}, {"total_cost", 6.0}, {"net_profit", 4.0}, {"payment_method", "CASH"},
            {"amount_tendered", 20.0}, {"created_at", kTs}};
}

// Covers both kinds of gap: expected_cash and closed_at are present but null, while actual_cash is
// not in the row at all.
Row shiftRow()
{
    return {{"id", 3}, {"cashier_name", "Ana"}, {"starting_cash", 1000}, {"expected_cash", QVariant()},
            {"status", "OPEN"}, {"opened_at", kTs}, {"closed_at", QVariant()}};
}

// Works on its own copy of the row, and also adds a key the row lacks, as with status on
// saleRow().
Row with(Row row, const QString& key, const QVariant& value)
{
    row.insert(key, value);
    return row;
}

// Gives a row with no such key, which is a different case from with() storing a null under it.
Row without(Row row, const QString& key)
{
    row.remove(key);
    return row;
}

} // namespace

TEST(Records, ProductReadingRules)
{
    const Product p = Product::fromMap(productRow());
    EXPECT_EQ(p.id, 7);
    EXPECT_DOUBLE_EQ(p.capitalPrice, 75.0); // an integer in a REAL column reads as a double
    EXPECT_EQ(p.createdAt, QDateTime(QDate(2025, 6, 1), QTime(9, 30, 0, 250)));
    EXPECT_FALSE(p.description.has_value());

    // Null in these columns is not an error: the category becomes "General" and the stock 0. A
    // whole number stored as a double still reads as a count.
    EXPECT_EQ(Product::fromMap(with(productRow(), "category", QVariant())).category, "General");
    EXPECT_EQ(Product::fromMap(with(productRow(), "stock_quantity", QVariant())).stockQuantity, 0);
    EXPECT_EQ(Product::fromMap(with(productRow(), "stock_quantity", 4.0)).stockQuantity, 4);

    // Only exactly 1 means active. 2 and -1 read as inactive, so this is not the usual "anything
    // but zero" test.
    const struct { QVariant stored; bool active; } flags[] = {
        {1, true}, {qint64(1), true}, {0, false}, {2, false}, {-1, false}, {QVariant(), false}};
    for (const auto& f : flags)
        EXPECT_EQ(Product::fromMap(with(productRow(), "is_active", f.stored)).isActive, f.active)
            << f.stored.toString().toStdString();

    // Missing or wrongly typed required values are type errors.
    for (const char* key : {"code", "name", "capital_price", "selling_price", "created_at", "updated_at"})
        EXPECT_THROW(Product::fromMap(without(productRow(), key)), FormatError) << key;
    // Nothing is converted to make it fit: text is refused for a price and a number is refused for
    // a code.
    EXPECT_THROW(Product::fromMap(with(productRow(), "selling_price", "abc")), FormatError);
    EXPECT_THROW(Product::fromMap(with(productRow(), "code", 12)), FormatError);
}

TEST(Records, ProductMarginAndCopy)
{
    // Margin is profit as a share of the selling price: (100 - 75) / 100 gives 25 and (50 - 60) /
    // 50 gives -20. A selling price of zero or below gives 0, which also avoids dividing by zero.
    const struct { double selling, capital, margin; } cases[] = {
        {0, 10, 0}, {100, 75, 25}, {-5, 1, 0}, {50, 60, -20}};
    for (const auto& c : cases) {
        Product p = Product::fromMap(productRow());
        p.sellingPrice = c.selling;
        p.capitalPrice = c.capital;
        EXPECT_DOUBLE_EQ(p.profitMarginPercentage(), c.margin) << c.selling << " " << c.capital;
    }

    // copyWith() stamps updatedAt from the Clock, so a fixed time makes the expected value exact.
    Clock::install(std::make_shared<FixedClock>(QDateTime(QDate(2025, 7, 1), QTime(12, 0))));
    Product p = Product::fromMap(with(productRow(), "image_path", "/pics/a.png"));
    const Product renamed = p.copyWith({}, {}, {}, {}, QStringLiteral("Bar Soap"));
    EXPECT_EQ(renamed.name, "Bar Soap");
    EXPECT_EQ(renamed.imagePath, "/pics/a.png"); // a null picture keeps the old one
    EXPECT_EQ(renamed.id, p.id);
    EXPECT_EQ(renamed.createdAt, p.createdAt);
    EXPECT_EQ(renamed.updatedAt, QDateTime(QDate(2025, 7, 1), QTime(12, 0)));
    // The clock is shared by the whole process, so the fixed one must not outlive this test. The
    // checks above are EXPECTs, which do not return early, so this line is reached even when one
    // fails.
    Clock::install(nullptr);
}

TEST(Records, SaleAndLineReadingRules)
{
    const Sale s = Sale::fromMap(saleRow());
    EXPECT_EQ(s.status, "COMPLETED");
    EXPECT_DOUBLE_EQ(s.discountAmount, 0.0);
    EXPECT_DOUBLE_EQ(s.changeAmount, 0.0);
    EXPECT_DOUBLE_EQ(s.subtotal, 10.0);
    EXPECT_FALSE(s.customerName.has_value());
    EXPECT_FALSE(s.priorityNumber.has_value());
    EXPECT_EQ(Sale::fromMap(with(saleRow(), "status", "VOIDED")).status, "VOIDED");
    EXPECT_THROW(Sale::fromMap(without(saleRow(), "shift_id")), FormatError);
    EXPECT_THROW(Sale::fromMap(with(saleRow(), "total_amount", QVariant())), FormatError);

    // The cost price comes before the selling price in the arguments. Three units give 12.5 * 3 =
    // 37.5 in sales and 8 * 3 = 24 in cost, leaving 13.5 profit.
    const SaleItem line = SaleItem::line(5, "P5", "Bread", 8.0, 12.5, 3);
    EXPECT_DOUBLE_EQ(line.lineSubtotal, 37.5);
    EXPECT_DOUBLE_EQ(line.lineCost, 24.0);
    EXPECT_DOUBLE_EQ(line.lineProfit, 13.5);
    EXPECT_FALSE(line.id.has_value());
    EXPECT_FALSE(line.saleId.has_value());
    // No rounding anywhere in the line rule.
    const SaleItem odd = SaleItem::line(std::nullopt, "X", "X", 0.1, 0.3, 3);
    // Compared exactly, not with DOUBLE_EQ: 0.3 * 3 is slightly below 0.9 in binary, so rounding
    // to cents would fail here.
    EXPECT_EQ(odd.lineSubtotal, 0.3 * 3);
    EXPECT_EQ(odd.lineProfit, 0.3 * 3 - 0.1 * 3);
}

TEST(Records, ShiftReadingRules)
{
    const Shift s = Shift::fromMap(shiftRow());
    EXPECT_DOUBLE_EQ(s.expectedCash, 0.0);
    EXPECT_DOUBLE_EQ(s.startingCash, 1000.0);
    EXPECT_FALSE(s.closedAt.has_value());
    EXPECT_FALSE(s.actualCash.has_value());
    EXPECT_EQ(Shift::fromMap(with(shiftRow(), "status", QVariant())).status, "OPEN");
    const Shift closed = Shift::fromMap(with(shiftRow(), "closed_at", "2025-06-01T17:00:00.000"));
    ASSERT_TRUE(closed.closedAt.has_value());
    EXPECT_EQ(*closed.closedAt, QDateTime(QDate(2025, 6, 1), QTime(17, 0)));
    // opened_at is required, unlike closed_at: a missing value and text that is no timestamp both
    // throw.
    EXPECT_THROW(Shift::fromMap(without(shiftRow(), "opened_at")), FormatError);
    EXPECT_THROW(Shift::fromMap(with(shiftRow(), "opened_at", "yesterday")), FormatError);
}

TEST(Records, MapsKeepTheirKeyOrderAndRoundTrip)
{
    const Product p = Product::fromMap(productRow());
    EXPECT_EQ(p.toMap().keys(), (QStringList{"id", "code", "name", "description", "capital_price", "selling_price",
                                             "stock_quantity", "image_path", "category", "is_active", "created_at",
                                             "updated_at"}));
    EXPECT_EQ(p.toMap().value("created_at").toString(), kTs);
    EXPECT_EQ(p.toMap().value("is_active"), QVariant(1));

    Sale sale = Sale::fromMap(saleRow());
    // An unsaved sale still writes its id key, with null as the value. contains() is checked as
    // well, so that a dropped key cannot pass for a null one.
    sale.id.reset();
    const OrderedMap sm = sale.toMap();
    EXPECT_EQ(sm.keys(), (QStringList{"id", "invoice_number", "shift_id", "customer_name", "priority_number",
                                      "subtotal", "discount_amount", "total_amount", "total_cost", "net_profit",
                                      "payment_method", "amount_tendered", "change_amount", "status", "created_at"}));
    EXPECT_TRUE(sm.contains("id"));
    EXPECT_TRUE(sm.value("id").isNull());

    const Shift shift = Shift::fromMap(shiftRow());
    const OrderedMap shm = shift.toMap();
    // actual_cash, cash_difference and notes are not in shiftRow(), yet the map lists them: the
    // key set does not depend on which values are filled.
    EXPECT_EQ(shm.keys(), (QStringList{"id", "cashier_name", "starting_cash", "expected_cash", "actual_cash",
                                       "cash_difference", "status", "opened_at", "closed_at", "notes"}));
    EXPECT_TRUE(shm.value("closed_at").isNull());
    const Shift back = Shift::fromMap(shm.toRow());
    EXPECT_EQ(back.openedAt, shift.openedAt);
    EXPECT_EQ(back.cashierName, shift.cashierName);

    Partner partner = Partner::fromMap({{"id", 1}, {"name", "Ben"}, {"is_active", 0}});
    EXPECT_FALSE(partner.isActive);
    EXPECT_EQ(partner.toMap().keys(), (QStringList{"id", "name", "contact", "notes", "is_active"}));
    // The flag goes out as the integer 0 and not as a bool, matching the form it is read in.
    EXPECT_EQ(partner.toMap().value("is_active"), QVariant(0));

    // partner_name is read into the rule but is missing from the keys it writes. target_id and
    // category_name are the reverse: absent from this row, yet written.
    const ProfitSharingRule rule = ProfitSharingRule::fromMap(
        {{"id", 1}, {"partner_id", 2}, {"rule_scope", "GLOBAL"}, {"calculation_type", "FIXED"},
         {"share_value", 5}, {"is_active", 1}, {"partner_name", "Ben"}});
    EXPECT_EQ(rule.partnerName, "Ben");
    EXPECT_EQ(rule.toMap().keys(), (QStringList{"id", "partner_id", "rule_scope", "target_id", "category_name",
                                                "calculation_type", "share_value", "is_active"}));
}

TEST(Records, RuleTexts)
{
    // Sets only the three fields the texts depend on; names and the target id stay unset until a
    // case fills them.
    auto rule = [](const char* scope, const char* calc, double value) {
        ProfitSharingRule r;
        r.ruleScope = QString::fromLatin1(scope);
        r.calculationType = QString::fromLatin1(calc);
        r.shareValue = value;
        return r;
    };
    // Percentages show one decimal and amounts two, so 33.35 becomes 33.4% and 1.234 becomes PHP
    // 1.23. An unknown calculation type is worded like FIXED, as an amount per unit.
    const struct { const char* calc; double value; const char* badge; } badges[] = {
        {"PERCENTAGE_REVENUE", 12.5, "12.5% Rev"}, {"PERCENTAGE", 10, "10.0% Profit"},
        {"FIXED_OVERALL", 250, "PHP 250.00 Total"}, {"FIXED", 5, "PHP 5.00 / unit"},
        {"SOMETHING", 1.234, "PHP 1.23 / unit"}, {"PERCENTAGE", 33.35, "33.4% Profit"}};
    for (const auto& b : badges)
        EXPECT_EQ(rule("GLOBAL", b.calc, b.value).formattedShareBadge(), QString::fromLatin1(b.badge)) << b.calc;

    // The count passed in is used only by this scope, and only 1 takes the singular.
    const struct { int count; const char* text; } partnerProducts[] = {
        {0, "Partner's Products (0 items)"}, {1, "Partner's Products (1 item)"}, {2, "Partner's Products (2 items)"}};
    for (const auto& c : partnerProducts)
        EXPECT_EQ(rule("PARTNER_PRODUCTS", "FIXED", 1).scopeDescription(c.count), QString::fromLatin1(c.text));

    EXPECT_EQ(rule("GLOBAL", "FIXED", 1).scopeDescription(3), "All Products (Global)");
    ProfitSharingRule category = rule("CATEGORY", "FIXED", 1);
    EXPECT_EQ(category.scopeDescription(0), "Category (Unknown)");
    category.categoryName = QStringLiteral("Drinks");
    EXPECT_EQ(category.scopeDescription(0), "Category (Drinks)");
    ProfitSharingRule product = rule("PRODUCT", "FIXED", 1);
    // The id is the fallback while no product name is known; once the name is set below, it wins.
    product.targetId = 42;
    EXPECT_EQ(product.scopeDescription(0), "Product (#42)");
    product.productName = QStringLiteral("Soap");
    EXPECT_EQ(product.scopeDescription(0), "Product (Soap)");
    // An unknown scope comes back as its own text instead of an empty description.
    EXPECT_EQ(rule("ODD", "FIXED", 1).scopeDescription(0), "ODD");
}
