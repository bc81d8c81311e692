/*
 * Exercises the register's cart, product list and code lookup without a window. The cart tests
 * build their products by hand, change lines by index and read quantities, prices and totals back
 * at once. The store tests run on the fixture's catalogue, where loads, category switches and
 * lookups answer later, so they wait for the loading flag, the cart or a signal before they check.
 * Each test builds its own state on an open shift, so no cart is carried from one to the next.
 */
#include "support/register_fixture.h"

#include "features/sales/models/register_state.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Stock and category are left to the defaults of makeProduct, since the cart tests do not look at
// them.
Product product(const QString& code, double capital, double price)
{
    return makeProduct(code, QStringLiteral("Item ") + code, capital, price);
}

} // namespace

TEST(RegisterStateCart, SameProductGrowsOneLine)
{
    RegisterState state(openShift());
    const Product a = product("A", 8, 12.5);
    for (int i = 0; i < 3; ++i)
        state.addToCart(a);
    ASSERT_EQ(state.cart().size(), 1);
    const SaleItem& line = state.cart().first();
    // Three units: 3 x 12.5 = 37.5 in sales less 3 x 8 = 24 in cost leaves 13.5 profit.
    EXPECT_EQ(line.quantity, 3);
    EXPECT_DOUBLE_EQ(line.lineSubtotal, 37.5);
    EXPECT_DOUBLE_EQ(line.lineCost, 24.0);
    EXPECT_DOUBLE_EQ(line.lineProfit, 13.5);
    // A line in the cart belongs to no stored sale yet, so both ids are empty.
    EXPECT_FALSE(line.id.has_value());
    EXPECT_FALSE(line.saleId.has_value());
}

TEST(RegisterStateCart, HandPriceStaysWhenAddedAgainAndCostFollowsCatalogue)
{
    RegisterState state(openShift());
    Product a = product("A", 50, 100);
    state.addToCart(a);
    state.setUnitPrice(0, 80);
    a.capitalPrice = 55; // catalogue changed meanwhile
    // Adding again treats price and cost differently. The 80 set by hand stays although the
    // catalogue says 100, while the cost moves from 50 to the 55 of the product passed in. The
    // subtotal becomes 2 x 80 = 160.
    state.addToCart(a);
    state.addToCart(product("B", 5, 9));
    ASSERT_EQ(state.cart().size(), 2);
    EXPECT_EQ(state.cart()[0].quantity, 2);
    EXPECT_DOUBLE_EQ(state.cart()[0].unitPrice, 80);
    EXPECT_DOUBLE_EQ(state.cart()[0].unitCapital, 55);
    EXPECT_DOUBLE_EQ(state.cart()[0].lineSubtotal, 160);
    EXPECT_DOUBLE_EQ(state.cart()[1].unitPrice, 9); // first time: catalogue price
}

TEST(RegisterStateCart, QuantityChangesAndRemovals)
{
    RegisterState state(openShift());
    for (const char* code : {"A", "B", "C", "D"})
        state.addToCart(product(code, 1, 2));
    state.updateQuantity(0, -1); // A had 1: removed, the rest move up
    ASSERT_EQ(state.cart().size(), 3);
    EXPECT_EQ(state.cart()[0].productCode, "B");
    state.updateQuantity(0, +1);
    EXPECT_EQ(state.cart()[0].quantity, 2);
    EXPECT_DOUBLE_EQ(state.cart()[0].lineSubtotal, 4);
    // Both calls use index 1: setting C to 0 removes it and D moves into its place. A negative
    // quantity removes a line just as zero does.
    state.setQuantity(1, 0); // C
    state.setQuantity(1, -3); // D
    ASSERT_EQ(state.cart().size(), 1);
    EXPECT_EQ(state.cart()[0].productCode, "B");
    state.setQuantity(0, 7);
    // itemCount adds up units and not lines, so the one line left counts as 7.
    EXPECT_EQ(state.itemCount(), 7);
    state.setQuantity(5, 1); // out of range: nothing
    state.updateQuantity(-1, 1);
    EXPECT_EQ(state.cart().size(), 1);
}

TEST(RegisterStateCart, PriceRules)
{
    RegisterState state(openShift());
    state.addToCart(product("A", 3, 10));
    state.setQuantity(0, 2);
    // The spy starts after the setup, so a count of 0 means that the refused price announced no
    // change.
    QSignalSpy changed(&state, &RegisterState::cartChanged);
    state.setUnitPrice(0, -1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_DOUBLE_EQ(state.cart()[0].unitPrice, 10);
    state.setUnitPrice(0, 0);
    EXPECT_DOUBLE_EQ(state.cart()[0].unitPrice, 0);
    EXPECT_DOUBLE_EQ(state.cart()[0].lineSubtotal, 0);
    // Zero is a valid price, and the cost still counts: two units sold at 0 that cost 3 each give
    // 0 - 6 = -6.
    EXPECT_DOUBLE_EQ(state.cart()[0].lineProfit, -6);
    EXPECT_EQ(state.cart()[0].quantity, 2);
}

TEST(RegisterStateCart, DerivedTotalsAndClear)
{
    RegisterState state(openShift());
    EXPECT_DOUBLE_EQ(state.cartSubtotal(), 0);
    state.addToCart(product("A", 1, 0.1));
    state.addToCart(product("A", 1, 0.1));
    state.addToCart(product("B", 1, 0.2));
    EXPECT_DOUBLE_EQ(state.cartSubtotal(), 0.1 * 2 + 0.2); // unrounded, in list order
    EXPECT_EQ(state.itemCount(), 3);
    EXPECT_EQ(state.quantityInCart("A"), 2);
    // A code that is not in the cart counts as 0 and is no error.
    EXPECT_EQ(state.quantityInCart("Z"), 0);
    EXPECT_EQ(state.quantitiesByCode().value("A"), 2);
    state.clearCart();
    EXPECT_TRUE(state.cart().isEmpty());
    EXPECT_EQ(state.itemCount(), 0);
}

// Gives the tests that need the stored catalogue a suite name of their own; it adds nothing to the
// fixture.
class RegisterStateStore : public RegisterFixture {};

TEST_F(RegisterStateStore, LoadsProductsAndCategories)
{
    RegisterState state(openShift());
    // Loading is true from the start, before a load is asked for, so the empty list can be told
    // from a catalogue without products.
    EXPECT_TRUE(state.isLoading());
    EXPECT_EQ(state.categories(), QStringList{"All"});
    state.loadProducts();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }));
    ASSERT_EQ(state.products().size(), 3); // the retired product is not offered
    EXPECT_EQ(state.products()[0].name, "Coke Mismo");
    // "General" is always offered, in front when no active product uses it.
    EXPECT_EQ(state.categories(), (QStringList{"All", "General", "Beverages", "Snacks"}));

    state.selectCategory("Snacks");
    // The flag and the selected category change at once; the products follow when the load
    // answers.
    EXPECT_TRUE(state.isLoading());
    EXPECT_EQ(state.selectedCategory(), "Snacks");
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }));
    ASSERT_EQ(state.products().size(), 1);
    EXPECT_EQ(state.products()[0].code, "SNK-001");
}

TEST_F(RegisterStateStore, CategoryNamedAllIsNotOfferedTwice)
{
    // This category has the same name as the entry that is in the list before anything is loaded.
    // The two must merge into one, still in front.
    storeProduct(makeProduct("X-1", "Odd", 1, 2, 1, "All"));
    RegisterState state(openShift());
    state.loadProducts();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }));
    EXPECT_EQ(state.categories().count("All"), 1);
    EXPECT_EQ(state.categories().first(), "All");
}

TEST_F(RegisterStateStore, OnlyTheLastOfQuickCategorySwitchesIsShown)
{
    RegisterState state(openShift());
    // The signal may also come while a load is running, so only those sent with the flag off count
    // as a result on show.
    int shown = 0;
    QObject::connect(&state, &RegisterState::productsChanged, [&] {
        if (!state.isLoading())
            ++shown;
    });
    state.selectCategory("Beverages");
    state.selectCategory("Snacks");
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }));
    // The flag may drop while the answer for Beverages is still on its way. Waiting for the
    // background work and a round of events gives a late answer the chance to arrive and be
    // counted.
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(state.products().size(), 1);
    EXPECT_EQ(state.products()[0].category, "Snacks");
}

TEST_F(RegisterStateStore, CodeEntryFindsExactCodeAndKeepsUnknownText)
{
    RegisterState state(openShift());
    QSignalSpy notFound(&state, &RegisterState::codeNotFound);

    state.setCodeEntry("  BEV-002 ");
    // The blanks are ignored for the lookup, and after a hit the entry is emptied.
    state.handleBarcodeSubmitted(state.codeEntry());
    ASSERT_TRUE(waitUntil([&] { return state.cart().size() == 1; }));
    EXPECT_EQ(state.cart()[0].productCode, "BEV-002"); // out of stock, still sold
    EXPECT_EQ(state.codeEntry(), "");

    // Neither text finds a product. In the first it is the lower case that fails, since the lookup
    // above shows that blanks do not matter.
    for (const QString& typed : {QStringLiteral(" bev-001"), QStringLiteral("OLD-001")}) {
        state.setCodeEntry(typed);
        state.handleBarcodeSubmitted(typed);
        ASSERT_TRUE(waitUntil([&] { return !notFound.isEmpty(); }));
        // takeFirst also empties the spy, so the next round waits for a signal of its own.
        EXPECT_EQ(notFound.takeFirst().at(0).toString(), typed); // untrimmed, as typed
        EXPECT_EQ(state.codeEntry(), typed);
    }
    EXPECT_EQ(state.cart().size(), 1);

    state.handleBarcodeSubmitted("   "); // blank: nothing asked
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(notFound.isEmpty());
}

TEST_F(RegisterStateStore, LookupAnsweringAfterTheRegisterWentAwayDoesNothing)
{
    RegisterState state(openShift());
    // Ties the lookup to an object with a shorter life than the state. It is deleted before any
    // events are processed, so the answer has to be dropped although the state is still there to
    // take it.
    auto* shown = new QObject;
    state.handleBarcodeSubmitted("BEV-001", shown);
    delete shown;
    async::waitForIdle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.cart().isEmpty());
}
