/*
 * Fills a database with sample shop data inside one transaction, in stages that build on each
 * other. Products go in first, because partner links and product rules look up ids by product code
 * and the sales history draws on stocked products. Partners follow with their links and rules.
 * Then, when the shifts table is empty, a simulated run of days is sold through the shift and sale
 * repositories, under a fixed clock that is moved from event to event. The stages count what they
 * add in one DemoShopSummary, which is the result.
 */
#include "demo_shop.h"

#include "core/database/sqlite_database.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "features/products/models/product.h"
#include "features/profit_sharing/models/partner.h"
#include "features/profit_sharing/models/profit_sharing_rule.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/sales/models/sale.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/shifts/repositories/shift_repository.h"

#include <QHash>

#include <cmath>
#include <map>
#include <random>

namespace tavrin {

namespace {

// One catalogue row. The strings are literals, so the pointers stay valid for the whole run; str()
// converts them when addProducts inserts the row. A stock below 10 keeps an item out of the sales
// history, because addHistory selects only products with 10 or more.
struct DemoItem {
    const char* code;
    const char* name;
    const char* category;
    double capital;
    double price;
    int stock;
};

// A small sari-sari / convenience shop.
const DemoItem kCatalogue[] = {
    {"BEV-001", "Coke Mismo 290ml", "Beverages", 15.50, 20.00, 48},
    {"BEV-002", "Royal Tru-Orange 290ml", "Beverages", 15.50, 20.00, 36},
    {"BEV-003", "Sprite 1.5L", "Beverages", 58.00, 70.00, 12},
    {"BEV-004", "Nature Spring Water 500ml", "Beverages", 9.00, 12.00, 60},
    {"BEV-005", "C2 Green Tea Apple 230ml", "Beverages", 14.00, 18.00, 24},
    {"BEV-006", "Kopiko 3-in-1 Brown Coffee", "Beverages", 6.50, 9.00, 120},
    {"BEV-007", "Milo 22g Sachet", "Beverages", 8.00, 11.00, 80},
    {"BEV-008", "Red Horse Beer 500ml", "Beverages", 58.00, 70.00, 0},
    {"BEV-009", "Cobra Energy Drink 350ml", "Beverages", 20.00, 25.00, 18},
    {"SNK-001", "Piattos Cheese 40g", "Snacks", 14.00, 18.50, 30},
    {"SNK-002", "Nova Country Cheddar 40g", "Snacks", 14.00, 18.50, 22},
    {"SNK-003", "Boy Bawang Cornick 100g", "Snacks", 20.00, 26.00, 15},
    {"SNK-004", "SkyFlakes Crackers 10s", "Snacks", 52.00, 62.00, 10},
    {"SNK-005", "Rebisco Crackers 10s", "Snacks", 48.00, 58.00, 8},
    {"SNK-006", "Oishi Prawn Crackers 60g", "Snacks", 11.00, 15.00, 40},
    {"SNK-007", "Choc Nut 24s", "Snacks", 42.00, 55.00, 6},
    {"SNK-008", "Mik-Mik Powdered Milk Candy", "Snacks", 0.80, 1.00, 200},
    {"NDL-001", "Lucky Me Pancit Canton Original", "Noodles", 13.50, 17.00, 72},
    {"NDL-002", "Lucky Me Pancit Canton Chilimansi", "Noodles", 13.50, 17.00, 64},
    {"NDL-003", "Lucky Me Beef Na Beef Mami", "Noodles", 9.50, 12.00, 48},
    {"NDL-004", "Payless Xtra Big Pancit Canton", "Noodles", 15.00, 19.00, 30},
    {"NDL-005", "Nissin Cup Noodles Seafood", "Noodles", 24.00, 30.00, 24},
    {"CAN-001", "Century Tuna Flakes in Oil 155g", "Canned Goods", 32.00, 39.00, 36},
    {"CAN-002", "Argentina Corned Beef 150g", "Canned Goods", 33.00, 40.00, 30},
    {"CAN-003", "Ligo Sardines Tomato Sauce 155g", "Canned Goods", 22.00, 27.00, 48},
    {"CAN-004", "555 Fried Sardines Hot 155g", "Canned Goods", 24.00, 30.00, 20},
    {"CAN-005", "Purefoods Vienna Sausage 130g", "Canned Goods", 28.00, 35.00, 18},
    {"CAN-006", "Spam Lite 340g", "Canned Goods", 185.00, 215.00, 4},
    {"CON-001", "Datu Puti Vinegar 350ml", "Condiments", 14.00, 18.00, 24},
    {"CON-002", "Silver Swan Soy Sauce 385ml", "Condiments", 19.00, 24.00, 20},
    {"CON-003", "UFC Banana Catsup 320g", "Condiments", 28.00, 35.00, 12},
    {"CON-004", "Mang Tomas All-Purpose Sauce 325g", "Condiments", 34.00, 42.00, 10},
    {"CON-005", "Magic Sarap 8g", "Condiments", 4.00, 5.00, 150},
    {"CON-006", "Knorr Pork Cubes 2s", "Condiments", 10.00, 13.00, 60},
    {"RIC-001", "Dinorado Rice 1kg", "Rice & Grains", 54.00, 62.00, 50},
    {"RIC-002", "Sinandomeng Rice 1kg", "Rice & Grains", 46.00, 52.00, 80},
    {"RIC-003", "Brown Sugar 1/4kg", "Rice & Grains", 18.00, 22.00, 30},
    {"RIC-004", "Fresh Eggs Medium", "Rice & Grains", 7.50, 9.00, 90},
    {"BRD-001", "Pandesal 10s", "Bakery", 22.00, 30.00, 20},
    {"BRD-002", "Gardenia Classic White Bread", "Bakery", 72.00, 85.00, 6},
    {"BRD-003", "Fita Crackers 10s", "Bakery", 52.00, 60.00, 9},
    {"HHS-001", "Tide Powder Bar 125g", "Household", 21.00, 26.00, 24},
    {"HHS-002", "Surf Fabcon Sachet", "Household", 7.00, 9.00, 72},
    {"HHS-003", "Joy Dishwashing Liquid 250ml", "Household", 38.00, 46.00, 12},
    {"HHS-004", "Zonrox Bleach 250ml", "Household", 16.00, 20.00, 18},
    {"HHS-005", "Katol Mosquito Coil 10s", "Household", 30.00, 38.00, 10},
    {"PCR-001", "Safeguard Soap Pure White 60g", "Personal Care", 27.00, 33.00, 20},
    {"PCR-002", "Palmolive Shampoo Sachet", "Personal Care", 6.00, 8.00, 120},
    {"PCR-003", "Colgate Toothpaste 50ml", "Personal Care", 42.00, 52.00, 14},
    {"PCR-004", "Modess Napkin 8s", "Personal Care", 34.00, 42.00, 10},
    {"ICE-001", "Tube Ice 2kg", "Ice & Frozen", 25.00, 35.00, 15},
    {"ICE-002", "Ice Candy Mango", "Ice & Frozen", 4.00, 7.00, 40},
    {"ICE-003", "Selecta Cornetto Chocolate", "Ice & Frozen", 30.00, 38.00, 12},
    {"LOD-001", "Globe Load 50", "Load & E-Services", 48.00, 50.00, 999},
    {"LOD-002", "Smart Load 30", "Load & E-Services", 28.80, 30.00, 999},
};

// addProducts picks from the next three tables with fixed divisors: 16 brands, 20 items and 8
// sizes. A longer table needs its divisor raised, or the new entries are never reached; a shorter
// one needs it lowered, or the index runs past the end.
const char* const kBrands[] = {"Golden", "Island", "Mabuhay", "Sampaguita", "Bayani", "Luzon", "Visayas", "Mindanao",
                               "Tala", "Bahay", "Sari", "Kabayan", "Pinoy", "Lakbay", "Masagana", "Likas"};
const std::pair<const char*, const char*> kLargeItems[] = {
    {"Corned Beef", "Canned Goods"}, {"Sardines", "Canned Goods"}, {"Pancit Canton", "Noodles"},
    {"Instant Mami", "Noodles"}, {"Cola", "Beverages"}, {"Orange Juice", "Beverages"}, {"Potato Chips", "Snacks"},
    {"Crackers", "Snacks"}, {"Soy Sauce", "Condiments"}, {"Vinegar", "Condiments"}, {"Laundry Bar", "Household"},
    {"Dish Soap", "Household"}, {"Shampoo", "Personal Care"}, {"Toothpaste", "Personal Care"},
    {"Rice", "Rice & Grains"}, {"Pandesal", "Bakery"}, {"Ice Cream", "Ice & Frozen"}, {"Coffee Mix", "Beverages"},
    {"Biscuits", "Snacks"}, {"Tuna Flakes", "Canned Goods"}};
const char* const kSizes[] = {"Small", "Regular", "Family Pack", "Value Pack", "Jumbo", "Twin Pack", "Sachet", "1L"};

// Product codes are padded to six digits, which 100000 just fills. In addProducts n * 7919 is
// computed in int and reaches 791,900,000 here; a count above about 271,000 would overflow it.
constexpr int kLargeCount = 100000;
// addHistory counts this down to 1, so 21 gives seven days with two shifts (21, 18, ... 3) and
// fourteen with one: 28 shifts.
constexpr int kHistoryDays = 21;

QString str(const char* s)
{
    return QString::fromUtf8(s);
}

// Inserts the fixed catalogue and, when large is set, the generated products. The result is the
// sum of what execute returned for each insert.
int addProducts(SqliteDatabase& db, bool large)
{
    // Read once, so all rows of one run carry the same created_at and updated_at.
    const QString now = toIsoLocal(tavrin::now());
    int added = 0;
    auto add = [&](const QString& code, const QString& name, const QString& category, double capital, double price,
                   qint64 stock) {
        // OR IGNORE drops a row that breaks a uniqueness constraint instead of failing, so a price
        // or stock edited since the last run is not reset. The values follow the placeholders,
        // where stock comes before category, although add takes them the other way round.
        added += db.execute(
            QStringLiteral("INSERT OR IGNORE INTO products (code, name, description, capital_price, selling_price, "
                           "stock_quantity, image_path, category, is_active, created_at, updated_at) "
                           "VALUES (?, ?, NULL, ?, ?, ?, NULL, ?, 1, ?, ?)"),
            {code, name, capital, price, stock, category, now, now});
    };
    for (const DemoItem& item : kCatalogue)
        add(str(item.code), str(item.name), str(item.category), item.capital, item.price, item.stock);
    if (large) {
        // Brand, item and size turn like the digits of a counter: the brand changes with each n,
        // the item every 16 and the size every 320. The combinations repeat after 2,560 products,
        // so the name ends in #n to stay distinct. For n = 1 this gives LRG-000001, "Island Corned
        // Beef Small #1", with a stock of 31.
        for (int n = 1; n <= kLargeCount; ++n) {
            const auto& [item, category] = kLargeItems[(n / 16) % 20];
            // Spreads the capital over 5.00 to 494.99 without a random generator, so each run
            // computes the same prices. For n = 1: 7919 / 100 + 5 = 84.19, and the price 25% above
            // it, 105.2375, is rounded to 105.24.
            const double capital = std::round((5 + (n * 7919 % 49000) / 100.0) * 100) / 100;
            add(QStringLiteral("LRG-%1").arg(n, 6, 10, QLatin1Char('0')),
                QStringLiteral("%1 %2 %3 #%4").arg(str(kBrands[n % 16]), str(item), str(kSizes[(n / 320) % 8])).arg(n),
                str(category), capital, std::round(capital * 1.25 * 100) / 100, n * 31 % 240);
        }
    }
    return added;
}

qint64 productId(SqliteDatabase& db, const char* code)
{
    return db.scalar(QStringLiteral("SELECT id FROM products WHERE code = ?"), {str(code)}).toLongLong();
}

// Adds the partners whose names are not taken, then their product links and rules. ids holds only
// partners inserted by this call, and both the links and the rules are skipped for a name that is
// not in it, so an existing partner's setup is left alone. On a database without these names it
// adds four partners and six rules.
void addPartners(SqliteDatabase& db, DemoShopSummary& summary)
{
    ProfitSharingRepository repo(db);
    struct DemoPartner {
        const char* name;
        const char* contact;
        const char* notes;
        bool active;
    };
    const DemoPartner partners[] = {
        {"Maria Santos", "0917 555 0101", "Supplies the drinks", true},
        {"Jun Reyes", "0918 555 0202", "Snacks and noodles investor", true},
        {"Aling Nena", "0919 555 0303", nullptr, true},
        {"Pedro Cruz", nullptr, "Left the partnership", false},
    };
    QHash<QString, qint64> ids;
    for (const DemoPartner& p : partners) {
        // The match ignores case, so a partner stored under the same name in capitals counts as
        // present.
        const QVariant existing =
            db.scalar(QStringLiteral("SELECT id FROM partners WHERE LOWER(name) = LOWER(?)"), {str(p.name)});
        if (!existing.isNull())
            continue;
        Partner partner;
        partner.name = str(p.name);
        // A null contact or note leaves the partner's field unset rather than storing an empty
        // text.
        if (p.contact)
            partner.contact = str(p.contact);
        if (p.notes)
            partner.notes = str(p.notes);
        partner.isActive = p.active;
        ids.insert(partner.name, repo.insertPartner(partner));
        ++summary.partnersAdded;
    }
    // Inserts one rule for a partner added above. target is given for the PRODUCT scope and
    // category for the CATEGORY scope; the calls for the other scopes pass neither.
    auto rule = [&](const char* partner, const char* scope, std::optional<qint64> target,
                    std::optional<QString> category, const char* type, double value) {
        if (!ids.contains(str(partner)))
            return; // the partner was there already, with its own rules
        ProfitSharingRule r;
        r.partnerId = ids.value(str(partner));
        r.ruleScope = str(scope);
        r.targetId = target;
        r.categoryName = std::move(category);
        r.calculationType = str(type);
        r.shareValue = value;
        repo.insertRule(r);
        ++summary.rulesAdded;
    };
    // The product ids are looked up by code, so addProducts must have run before this point.
    if (ids.contains(QStringLiteral("Maria Santos")))
        repo.setPartnerProducts(ids.value(QStringLiteral("Maria Santos")),
                                {productId(db, "BEV-001"), productId(db, "BEV-002"), productId(db, "BEV-003"),
                                 productId(db, "BEV-004"), productId(db, "BEV-005")});
    if (ids.contains(QStringLiteral("Jun Reyes")))
        repo.setPartnerProducts(ids.value(QStringLiteral("Jun Reyes")),
                                {productId(db, "SNK-001"), productId(db, "SNK-002"), productId(db, "NDL-001")});
    rule("Maria Santos", "PARTNER_PRODUCTS", std::nullopt, std::nullopt, "PERCENTAGE", 40);
    // This product is also among the partner's linked products, so the sample holds a product rule
    // next to a PARTNER_PRODUCTS rule that covers the same item.
    rule("Maria Santos", "PRODUCT", productId(db, "BEV-003"), std::nullopt, "FIXED", 2.5);
    rule("Jun Reyes", "CATEGORY", std::nullopt, QStringLiteral("Noodles"), "PERCENTAGE_REVENUE", 5);
    rule("Jun Reyes", "PARTNER_PRODUCTS", std::nullopt, std::nullopt, "FIXED", 1);
    rule("Aling Nena", "GLOBAL", std::nullopt, std::nullopt, "PERCENTAGE", 10);
    rule("Aling Nena", "GLOBAL", std::nullopt, std::nullopt, "FIXED_OVERALL", 500);
}

// Three weeks up to yesterday: one shift a day, two on every third day; 6-14 sales a shift.
void addHistory(SqliteDatabase& db, DemoShopSummary& summary)
{
    // A product as the simulation sees it. left is the number of units the history may still sell,
    // kept here and not read again from the database.
    struct Stock {
        qint64 id;
        QString code;
        QString name;
        double capital;
        double price;
        qint64 left;
    };
    std::vector<Stock> shelf;
    // ORDER BY id fixes the position of each product on the shelf. The random picks below are
    // positions, so without a fixed order the same seed could sell different goods.
    for (const Row& row : db.query(QStringLiteral(
             "SELECT id, code, name, capital_price, selling_price, stock_quantity FROM products "
             "WHERE is_active = 1 AND code NOT LIKE 'LRG-%' AND stock_quantity >= 10 ORDER BY id"))) {
        // Only half of the stock, rounded down, may be sold by the history: 15 in stock allows 7
        // units.
        shelf.push_back({row.value("id").toLongLong(), row.value("code").toString(), row.value("name").toString(),
                         row.value("capital_price").toDouble(), row.value("selling_price").toDouble(),
                         row.value("stock_quantity").toLongLong() / 2});
    }
    // Without stocked products there is nothing to sell, so no shift is opened and the clock is
    // not replaced.
    if (shelf.empty())
        return;

    ShiftRepository shifts(db);
    SaleRepository sales(db);
    // The pointer is kept after the install, so that each set() below changes the time seen
    // through the installed clock.
    auto clock = std::make_shared<FixedClock>(QDateTime());
    Clock::install(clock);
    // A constant seed repeats the same sequence of draws on each run. Because all choices share
    // this generator, adding, removing or moving one uniform() call changes everything that is
    // drawn after it.
    std::mt19937 rng(20260101);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Taken from Qt and not from the installed clock, which still holds an empty QDateTime here.
    const QDate today = QDate::currentDate();
    int saleNumber = 0;
    for (int d = kHistoryDays; d >= 1; --d) {
        const QDate day = today.addDays(-d);
        const bool twoShifts = d % 3 == 0;
        const std::pair<int, int> hours[] = {{7, 14}, {14, 21}};
        const std::pair<int, int> single = {8, 20};
        for (int s = 0; s < (twoShifts ? 2 : 1); ++s) {
            const auto [open, close] = twoShifts ? hours[s] : single;
            clock->set(QDateTime(day, QTime(open, uniform(0, 10))));
            const QString cashier = s == 0 ? QStringLiteral("Lorna") : QStringLiteral("Jun");
            const qint64 shiftId = shifts.startShift(cashier, QString(), s == 0 ? 1000.0 : 500.0);
            ++summary.shiftsAdded;
            const int count = uniform(6, 14);
            // The span for sales starts at 15 minutes past opening and stops 5 minutes before
            // closing, hence 20 less. A single shift from 8 to 20 has 720 - 20 = 700 minutes.
            const int minutes = (close - open) * 60 - 20;
            for (int i = 0; i < count; ++i) {
                // Spaces the sales evenly and adds up to 59 seconds. With 6 sales in a single
                // shift the first falls 42000 / 7 = 6000 seconds after 8:15, at 9:55. Shifts open
                // at most 10 minutes past the hour, so each sale comes after its opening.
                clock->set(QDateTime(day, QTime(open, 15)).addSecs(qint64(minutes) * 60 * (i + 1) / (count + 1)
                                                                     + uniform(0, 59)));
                QList<SaleItem> cart;
                const int lines = uniform(1, 4);
                for (int l = 0; l < lines; ++l) {
                    Stock& item = shelf[size_t(uniform(0, int(shelf.size()) - 1))];
                    const int qty = uniform(1, 3);
                    // Both rejections come before left is reduced, so a refused pick uses up no
                    // units. A product appears at most once in a cart.
                    if (item.left < qty)
                        continue;
                    bool dup = false;
                    for (const SaleItem& line : cart)
                        dup = dup || line.productId == item.id;
                    if (dup)
                        continue;
                    item.left -= qty;
                    cart << SaleItem::line(item.id, item.code, item.name, item.capital, item.price, qty);
                }
                // When no pick had enough units left there is no sale, and saleNumber does not
                // advance.
                if (cart.isEmpty())
                    continue;
                double total = 0;
                for (const SaleItem& line : cart)
                    total += line.lineSubtotal;
                // Of the 20 equally likely values, 14 pay in cash, 4 by GCash and 2 by Maya.
                const int pick = uniform(1, 20);
                const QString method = pick <= 14 ? QStringLiteral("CASH")
                                       : pick <= 18 ? QStringLiteral("GCASH")
                                                    : QStringLiteral("MAYA");
                // One sale in twelve on average gets 5 off, capped at the total so that the amount
                // due cannot go below zero.
                const double discount = uniform(1, 12) == 1 ? std::min(5.0, total) : 0.0;
                const double due = total - discount;
                // Cash is handed over in multiples of 50: 83.50 due is paid with 100, and exactly
                // 100 with 100. The other methods pay the exact amount.
                const double tendered = method == QStringLiteral("CASH") ? std::ceil(due / 50.0) * 50.0 : due;
                // The number is the sale's place in its shift, so priority numbers rise through a
                // shift with gaps and do not repeat within it.
                const std::optional<qint64> priority = uniform(1, 4) == 1 ? std::optional<qint64>(i + 1) : std::nullopt;
                const std::optional<QString> customer =
                    uniform(1, 6) == 1 ? std::optional<QString>(QStringLiteral("Suki %1").arg(uniform(1, 9)))
                                       : std::nullopt;
                const qint64 saleId = sales.processSale(customer, cart, method, priority, shiftId, tendered, discount);
                ++summary.salesAdded;
                // A wrong ring-up now and then, voided by the cashier.
                if (++saleNumber % 97 == 5) {
                    clock->set(clock->now().addSecs(90));
                    sales.voidSale(saleId);
                    ++summary.salesVoided;
                }
            }
            clock->set(QDateTime(day, QTime(close, uniform(0, 15))));
            // Read back from the shift's row after its last sale and void, rather than added up a
            // second time here.
            const double expected =
                db.scalar(QStringLiteral("SELECT expected_cash FROM shifts WHERE id = ?"), {shiftId}).toDouble();
            // One shift in five on average is counted 1 to 20 short, and none is over. Otherwise
            // counted equals expected exactly, which the comparison for the note relies on.
            const double counted = expected + (uniform(1, 5) == 1 ? -uniform(1, 20) : 0);
            shifts.closeShift(counted < expected ? QStringLiteral("Short; checked twice") : QString(), shiftId, counted,
                              expected);
        }
    }
    // Takes the fixed clock out again; until then code that asks the installed clock is told a
    // time in the past.
    Clock::install(nullptr);
}

} // namespace

// The caller gets the counts of this run only: when everything was present already, all of them
// are zero.
DemoShopSummary fillDemoShop(SqliteDatabase& db, bool largeCatalogue)
{
    DemoShopSummary summary;
    db.transaction([&] {
        summary.productsAdded = addProducts(db, largeCatalogue);
        addPartners(db, summary);
        // History is made once: a database with shifts of its own keeps them as they are.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM shifts")).toLongLong() == 0)
            addHistory(db, summary);
    });
    return summary;
}

} // namespace tavrin
