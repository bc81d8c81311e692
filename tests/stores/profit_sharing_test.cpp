/*
 * Checks profit sharing in two parts: the repository that stores partners, rules and product
 * links, and computePartnerShares, which turns sold lines, rules and links into one total per
 * partner. The repository tests work on the fixture's database, the computation tests build rules
 * and rows in memory. For each line and partner the most specific level that has a matching rule
 * decides: product, then linked products, then category, then global. The last test compares the
 * computation with referenceShares, a slow and literal version of the same rules, on random
 * setups.
 */
#include "support/store_fixture.h"

#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/profit_sharing/services/partner_share_calculator.h"

#include <algorithm>
#include <random>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The helpers write through the repository and hand back the new id. Their defaults give a 10
// percent rule without a target, so a test spells out only what it is about.
class ProfitSharingRepositoryTest : public StoreTest {
protected:
    qint64 partner(const QString& name)
    {
        Partner p;
        p.name = name;
        p.isActive = false; // insert always stores an active partner
        return repo.insertPartner(p);
    }
    qint64 rule(qint64 partnerId, const QString& scope, std::optional<qint64> target = {},
                const QString& calc = CalculationType::kPercentage, double value = 10)
    {
        ProfitSharingRule r;
        r.partnerId = partnerId;
        r.ruleScope = scope;
        r.targetId = target;
        r.calculationType = calc;
        r.shareValue = value;
        return repo.insertRule(r);
    }
    // Reads the table itself in insertion order, which the sets returned by
    // getAllPartnerProductMap cannot show.
    QList<qint64> linkedIds(qint64 partnerId)
    {
        QList<qint64> ids;
        for (const Row& r : db().query("SELECT product_id FROM partner_products WHERE partner_id = ? ORDER BY id",
                                       {partnerId}))
            ids << r.value("product_id").toLongLong();
        return ids;
    }

    // GoogleTest builds a new fixture object for each test. This member is constructed after the
    // StoreTest base but before any SetUp runs, so its constructor must not need what a SetUp
    // provides.
    ProfitSharingRepository repo;
};

} // namespace

TEST_F(ProfitSharingRepositoryTest, PartnersAndRulesAreRetiredNotDeleted)
{
    // Inserted against the alphabet, so that Ana coming first below proves sorting by name and not
    // by id.
    const qint64 zed = partner("Zed");
    const qint64 ana = partner("Ana");
    const qint64 product = addProduct("PRD-1001", "Ice");
    const qint64 r1 = rule(zed, RuleScope::kProduct, product, CalculationType::kFixed, 5);
    const qint64 r2 = rule(ana, RuleScope::kGlobal);
    const qint64 r3 = rule(zed, RuleScope::kGlobal);

    QList<Partner> partners = repo.getPartners();
    ASSERT_EQ(partners.size(), 2);
    EXPECT_EQ(partners[0].name, "Ana");
    EXPECT_TRUE(partners[0].isActive);

    QList<ProfitSharingRule> rules = repo.getRules();
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].id, r3); // newest first
    EXPECT_EQ(rules[2].id, r1);
    EXPECT_EQ(rules[2].partnerName, "Zed");
    EXPECT_EQ(rules[2].productName, "Ice");
    // rules[0] is global and has no target, so its product name is an empty optional, not an empty
    // text.
    EXPECT_FALSE(rules[0].productName);

    // A rule on a retired product is still listed with the product's name.
    ProductRepository().deleteProduct(product);
    EXPECT_EQ(repo.getRules()[2].productName, "Ice");

    EXPECT_EQ(repo.deleteRule(r3), 1);
    EXPECT_EQ(repo.getRules().size(), 2);

    // A retired partner's rules drop out although they are still active; its links stay.
    repo.setPartnerProducts(zed, {product});
    EXPECT_EQ(repo.deletePartner(zed), 1);
    rules = repo.getRules();
    // r3 was retired above and r1 belongs to the retired Zed, which leaves Ana's r2.
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].id, r2);
    EXPECT_EQ(db().scalar("SELECT is_active FROM profit_sharing_rules WHERE id = ?", {r1}).toInt(), 1);
    // The link map does not look at the partner's state, so a caller still gets entries for
    // retired partners.
    EXPECT_EQ(repo.getAllPartnerProductMap().value(zed), QSet<qint64>{product});
    EXPECT_EQ(repo.getPartners().size(), 1);

    EXPECT_EQ(repo.deletePartner(999), 0);
    EXPECT_EQ(repo.deleteRule(999), 0);
}

TEST_F(ProfitSharingRepositoryTest, LinksAreReplacedAsAWhole)
{
    const qint64 p1 = partner("A");
    const qint64 p2 = partner("B");
    // The repeated 7 is stored once, at its first place, giving 7, 3. This test adds no products,
    // so a link can be stored without its product.
    repo.setPartnerProducts(p1, {7, 3, 7});
    repo.setPartnerProducts(p2, {3});
    EXPECT_EQ(linkedIds(p1), (QList<qint64>{7, 3}));
    PartnerProductMap map = repo.getAllPartnerProductMap();
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(p1), (QSet<qint64>{3, 7}));

    // An empty list removes the partner's links and with them its key in the map. Partner B shares
    // product 3 and must keep its own link.
    repo.setPartnerProducts(p1, {});
    EXPECT_TRUE(linkedIds(p1).isEmpty());
    map = repo.getAllPartnerProductMap();
    EXPECT_FALSE(map.contains(p1));
    EXPECT_EQ(map.value(p2), QSet<qint64>{3});

    // All or nothing: a failing insert keeps the old links.
    repo.setPartnerProducts(p1, {1, 2});
    // Product 5 goes in before 9 fails, so the old links are already gone by then. Only a
    // transaction around both the removal and the inserts brings {1, 2} back; otherwise {5} or
    // nothing would remain. A TEMP trigger exists just for the connection that made it, so the
    // repository has to write through the same one as db().
    db().executeScript("CREATE TEMP TRIGGER injected BEFORE INSERT ON partner_products WHEN NEW.product_id = 9 "
                       "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    EXPECT_THROW(repo.setPartnerProducts(p1, {5, 9}), AppError);
    db().executeScript("DROP TRIGGER injected");
    EXPECT_EQ(linkedIds(p1), (QList<qint64>{1, 2}));
}

// ---- share computation ----

namespace {

// Leaves isActive at its default, which the tests rely on being true. The name falls back to "P"
// and the id, so a rule without a name needs a reset afterwards.
ProfitSharingRule makeRule(qint64 partnerId, const QString& scope, const QString& calc, double value,
                           std::optional<qint64> target = {}, std::optional<QString> category = {},
                           std::optional<QString> name = {})
{
    ProfitSharingRule r;
    r.partnerId = partnerId;
    r.ruleScope = scope;
    r.calculationType = calc;
    r.shareValue = value;
    r.targetId = target;
    r.categoryName = category;
    r.partnerName = name ? name : std::optional<QString>(QStringLiteral("P%1").arg(partnerId));
    return r;
}

// A missing product or category becomes a null value under a key that is still present. That is a
// valid row, unlike one whose quantity key is absent, which the computation rejects.
Row line(std::optional<qint64> productId, std::optional<QString> category, qint64 quantity, double subtotal,
         double profit)
{
    Row r;
    r.insert("product_id", productId ? QVariant(*productId) : QVariant());
    r.insert("category", category ? QVariant(*category) : QVariant());
    r.insert("quantity", quantity);
    r.insert("line_subtotal", subtotal);
    r.insert("line_profit", profit);
    return r;
}

// Drops names and ranking and leaves totals keyed by partner id. The maps are compared with exact
// doubles, without a tolerance.
QMap<qint64, double> sharesOf(const QList<PartnerShare>& shares)
{
    QMap<qint64, double> out;
    for (const PartnerShare& s : shares)
        out.insert(s.value("partner_id").toLongLong(), s.value("total_share").toDouble());
    return out;
}

} // namespace

TEST(PartnerShares, FirstLevelThatYieldsRulesWins)
{
    const QList<ProfitSharingRule> rules = {
        makeRule(1, RuleScope::kProduct, CalculationType::kFixed, 5, 12),
        makeRule(1, RuleScope::kGlobal, CalculationType::kPercentage, 10),
    };
    // Product 12 has its own rule: 5 for each of 3 pieces is 15, and the global 10 percent of the
    // profit is not added.
    EXPECT_EQ(sharesOf(computePartnerShares(rules, {line(12, "Ice", 3, 30, 9)}, {})), (QMap<qint64, double>{{1, 15}}));
    // No product rule for 13, so the global one applies: 10 percent of the profit of 40 is 4.
    EXPECT_EQ(sharesOf(computePartnerShares(rules, {line(13, "Ice", 2, 100, 40)}, {})), (QMap<qint64, double>{{1, 4}}));
}

TEST(PartnerShares, LinkedProductsBetweenProductAndCategory)
{
    // Partner 1 is linked to 13 as well, so there the product rule has to win over the link.
    const PartnerProductMap links = {{1, {12, 13}}, {2, {12}}};
    const QList<ProfitSharingRule> rules = {
        makeRule(1, RuleScope::kProduct, CalculationType::kFixed, 1, 13),
        makeRule(1, RuleScope::kPartnerProducts, CalculationType::kPercentageRevenue, 10),
        makeRule(1, RuleScope::kCategory, CalculationType::kFixed, 100, {}, QStringLiteral("Ice")),
        makeRule(1, RuleScope::kGlobal, CalculationType::kFixed, 1000),
        // Partner 2 is linked to 12 but has no linked-products rule: falls through to category.
        makeRule(2, RuleScope::kCategory, CalculationType::kFixed, 7, {}, QStringLiteral("Ice")),
        makeRule(2, RuleScope::kGlobal, CalculationType::kFixed, 1000),
    };
    // Partner 1's link rule takes 10 percent of the subtotal of 50, not of the profit of 20. The
    // 100 and 1000 of the lower levels are large so that one leaking in would show at once.
    const Rows lines = {line(12, "Ice", 1, 50, 20), line(13, "Ice", 1, 50, 20)};
    // Partner 1: link on 12 (5.00), product rule on 13 (1.00). Partner 2: category on both.
    EXPECT_EQ(sharesOf(computePartnerShares(rules, lines, links)), (QMap<qint64, double>{{1, 6}, {2, 14}}));
}

TEST(PartnerShares, AllRulesOfTheChosenLevelApplyAndPartnersAreIndependent)
{
    const QList<ProfitSharingRule> rules = {
        makeRule(1, RuleScope::kGlobal, CalculationType::kPercentage, 10),
        makeRule(1, RuleScope::kGlobal, CalculationType::kPercentageRevenue, 2),
        makeRule(2, RuleScope::kProduct, CalculationType::kFixed, 3, 5),
        makeRule(2, RuleScope::kGlobal, CalculationType::kFixed, 1),
    };
    const Rows lines = {line(5, std::nullopt, 2, 200, 80), line(6, std::nullopt, 1, 100, -30)};
    // Partner 1: 8 + 4 + (-3) + 2 = 11; below-cost profit is not clamped. Partner 2: 6 + 1.
    EXPECT_EQ(sharesOf(computePartnerShares(rules, lines, {})), (QMap<qint64, double>{{1, 11}, {2, 7}}));
}

TEST(PartnerShares, LumpSumsPayOncePerComputation)
{
    const QList<ProfitSharingRule> rules = {
        makeRule(1, RuleScope::kGlobal, CalculationType::kFixedOverall, 1000),
        makeRule(2, RuleScope::kProduct, CalculationType::kFixed, 1, 7),
        makeRule(2, RuleScope::kGlobal, CalculationType::kFixedOverall, 500),
    };
    // 25 lines of product 7 and 25 of product 8. Partner 2 gets 25 x 1 from the product rule plus
    // 500 once, since the lines of product 8 reach the global rule: 525. Partner 1 gets 1000 once,
    // not once per line.
    Rows many;
    for (int i = 0; i < 50; ++i)
        many.push_back(line(i % 2 ? 7 : 8, "Ice", 1, 10, 4));
    EXPECT_EQ(sharesOf(computePartnerShares(rules, many, {})), (QMap<qint64, double>{{1, 1000}, {2, 525}}));

    // Every line caught by partner 2's product rule: its overall rule pays nothing.
    const Rows onlySeven = {line(7, "Ice", 2, 10, 4), line(7, "Ice", 1, 10, 4)};
    // An overall rule is due only when at least one line chooses it. Partner 2 keeps 1 x (2 + 1) =
    // 3, and partner 1 has no product rule in the way.
    EXPECT_EQ(sharesOf(computePartnerShares(rules, onlySeven, {})), (QMap<qint64, double>{{1, 1000}, {2, 3}}));
}

TEST(PartnerShares, CountedLinesAndMatching)
{
    // Both rules of partner 2 need a product id, so a line without one must leave that partner out
    // of the result altogether.
    const QList<ProfitSharingRule> rules = {
        makeRule(1, RuleScope::kCategory, CalculationType::kPercentage, 50, {}, QStringLiteral("Ice")),
        makeRule(2, RuleScope::kProduct, CalculationType::kFixed, 2, 4),
        makeRule(2, RuleScope::kPartnerProducts, CalculationType::kFixed, 2),
        makeRule(3, RuleScope::kGlobal, CalculationType::kPercentage, 0),
    };
    const PartnerProductMap links = {{2, {4}}};
    // Zero and negative quantities count for nothing, not even through percentages.
    EXPECT_TRUE(computePartnerShares(rules, {line(4, "Ice", 0, 10, 10), line(4, "Ice", -1, -10, -5)}, links).isEmpty());
    // Category matching is exact; a line without a product reaches only category and global rules.
    const auto shares = computePartnerShares(rules, {line(std::nullopt, "ice", 1, 10, 10), line(std::nullopt, "Ice", 1, 10, 6)}, links);
    // Only the "Ice" line matches partner 1's category: 50 percent of 6 is 3. The "ice" line
    // reaches just the global rule of partner 3.
    EXPECT_EQ(sharesOf(shares), (QMap<qint64, double>{{1, 3}, {3, 0}})); // a 0 contribution still lists the partner
    // With no rules or no lines nobody contributes, so the list is empty and does not hold
    // partners at 0.
    EXPECT_TRUE(computePartnerShares({}, {line(4, "Ice", 1, 1, 1)}, links).isEmpty());
    EXPECT_TRUE(computePartnerShares(rules, Rows{}, links).isEmpty());
}

TEST(PartnerShares, ResultShapeOrderAndNames)
{
    // The rules stand in no order of id, so the ties among 2, 7 and 9 cannot come out right merely
    // by keeping the order of the rules.
    QList<ProfitSharingRule> rules = {
        makeRule(9, RuleScope::kGlobal, CalculationType::kFixed, 1, {}, {}, QStringLiteral("Nine")),
        makeRule(4, RuleScope::kGlobal, CalculationType::kFixed, 5),
        makeRule(2, RuleScope::kGlobal, CalculationType::kFixed, 1),
        makeRule(7, RuleScope::kGlobal, CalculationType::kFixed, 1),
        makeRule(8, RuleScope::kGlobal, CalculationType::kFixed, 100),
    };
    // This is partner 4, the highest active total with 5; without a name the result makes one up
    // from the id.
    rules[1].partnerName.reset();
    // Partner 8 would lead with 100 if it were counted.
    rules[4].isActive = false; // inactive rules take no part
    const auto shares = computePartnerShares(rules, {line(1, "X", 1, 1, 1)}, {});
    ASSERT_EQ(shares.size(), 4);
    EXPECT_EQ(shares[0].keys(), (QStringList{"partner_id", "partner_name", "total_share"}));
    EXPECT_EQ(shares[0].value("partner_name").toString(), "Partner #4");
    // A whole number such as 5 must still be held as a double.
    EXPECT_EQ(shares[0].value("total_share").typeId(), QMetaType::Double);
    // Ties keep ascending partner id order.
    EXPECT_EQ(shares[1].value("partner_id").toLongLong(), 2);
    EXPECT_EQ(shares[2].value("partner_id").toLongLong(), 7);
    EXPECT_EQ(shares[3].value("partner_name").toString(), "Nine");
}

TEST(PartnerShares, MalformedRowsFail)
{
    // A fixed rule needs no money values, so the bad subtotal below shows that the columns are
    // checked whatever the rule's type.
    const QList<ProfitSharingRule> rules = {makeRule(1, RuleScope::kGlobal, CalculationType::kFixed, 1)};
    Row noQuantity = line(1, "Ice", 1, 1, 1);
    noQuantity.remove("quantity");
    Row textQuantity = line(1, "Ice", 1, 1, 1);
    textQuantity.insert("quantity", QStringLiteral("three"));
    Row textSubtotal = line(1, "Ice", 1, 1, 1);
    // "1" could be read as a number, but a text is refused and not converted.
    textSubtotal.insert("line_subtotal", QStringLiteral("1"));
    for (const Row& bad : {noQuantity, textQuantity, textSubtotal})
        EXPECT_THROW(computePartnerShares(rules, Rows{bad}, {}), FormatError);
    // Empty money values count as 0.
    Row emptyMoney = line(1, "Ice", 2, 1, 1);
    // The line still counts by its quantity: 1 x 2 = 2.
    emptyMoney.insert("line_subtotal", QVariant());
    emptyMoney.insert("line_profit", QVariant());
    EXPECT_EQ(sharesOf(computePartnerShares(rules, Rows{emptyMoney}, {})), (QMap<qint64, double>{{1, 2}}));
}

// The computation caches its choice per product and per category; a plain reading of the
// rules, line by line and partner by partner, must give exactly the same totals.
namespace {

// Exact equality of doubles depends on the order of the additions. This adds line by line, within
// a line in the order of the partner's rules, and the lump sums last. Changing that order here or
// in the computation can alter the last bits and fail the comparison.
QMap<qint64, double> referenceShares(const QList<ProfitSharingRule>& rules, const Rows& lines,
                                     const PartnerProductMap& links)
{
    // Partners in the order of their first active rule. Each partner's rules keep their given
    // order, and their index in that list identifies them from here on.
    QList<qint64> order;
    QMap<qint64, QList<ProfitSharingRule>> byPartner;
    for (const auto& r : rules) {
        if (!r.isActive)
            continue;
        if (!byPartner.contains(r.partnerId))
            order << r.partnerId;
        byPartner[r.partnerId] << r;
    }
    QMap<qint64, double> totals;
    // Indexes of the overall rules that some line chose. Being a set, it holds each one once,
    // however many lines chose it.
    QMap<qint64, QSet<int>> lump;
    for (const Row& row : lines) {
        const QVariant pid = row.value("product_id");
        const QVariant cat = row.value("category");
        const qint64 q = row.value("quantity").toLongLong();
        if (q < 1)
            continue;
        for (const qint64 partner : order) {
            const auto& own = byPartner[partner];
            QList<int> chosen;
            // Takes all rules of a level, but only if no earlier level has given any. The calls
            // below must therefore stay in order from product to global.
            auto pick = [&](auto pred) {
                if (!chosen.isEmpty())
                    return;
                for (int i = 0; i < own.size(); ++i)
                    if (pred(own[i]))
                        chosen << i;
            };
            // The null check matters, because a null id converts to 0 and could match a target of
            // 0.
            if (!pid.isNull())
                pick([&](const ProfitSharingRule& r) { return r.ruleScope == RuleScope::kProduct && r.targetId == pid.toLongLong(); });
            // A linked-products rule counts only for products linked to this partner; value()
            // gives an empty set for a partner without links.
            if (!pid.isNull() && links.value(partner).contains(pid.toLongLong()))
                pick([&](const ProfitSharingRule& r) { return r.ruleScope == RuleScope::kPartnerProducts; });
            if (!cat.isNull())
                pick([&](const ProfitSharingRule& r) { return r.ruleScope == RuleScope::kCategory && r.categoryName == cat.toString(); });
            pick([&](const ProfitSharingRule& r) { return r.ruleScope == RuleScope::kGlobal; });
            for (const int i : chosen) {
                const auto& r = own[i];
                // Looking up the total creates it at 0, so a partner with a zero contribution is
                // listed here just as in the computation.
                double& t = totals[partner];
                if (r.calculationType == CalculationType::kFixed)
                    t += r.shareValue * double(q);
                else if (r.calculationType == CalculationType::kPercentageRevenue)
                    t += r.shareValue / 100.0 * row.value("line_subtotal").toDouble();
                else if (r.calculationType == CalculationType::kFixedOverall)
                    lump[partner].insert(i);
                else
                    t += r.shareValue / 100.0 * row.value("line_profit").toDouble();
            }
        }
    }
    for (auto it = lump.cbegin(); it != lump.cend(); ++it) {
        // A QSet has no dependable order, so the indexes are sorted to add the lump sums in the
        // order of the rules.
        QList<int> ids(it.value().begin(), it.value().end());
        std::sort(ids.begin(), ids.end());
        for (const int i : ids)
            totals[it.key()] += byPartner[it.key()][i].shareValue;
    }
    return totals;
}

} // namespace

TEST(PartnerShares, AgreesWithAPlainReadingOnRandomSetups)
{
    // The fixed seed lets a failing round be repeated with the same toolchain. Another one may
    // draw other setups, as the standard fixes neither the algorithm of uniform_int_distribution
    // nor the order in which arguments are evaluated.
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QString scopes[] = {RuleScope::kProduct, RuleScope::kPartnerProducts, RuleScope::kCategory, RuleScope::kGlobal};
    const QString types[] = {CalculationType::kFixed, CalculationType::kPercentageRevenue, CalculationType::kFixedOverall, CalculationType::kPercentage};
    for (int round = 0; round < 200; ++round) {
        QList<ProfitSharingRule> rules;
        for (int i = pick(0, 12); i > 0; --i) {
            // Every rule gets a target and a category whatever its scope, so the computation must
            // ignore the fields its scope does not use. The small id ranges make rules, links and
            // lines meet often; share values run from -5 to 50.
            ProfitSharingRule r = makeRule(pick(1, 5), scopes[pick(0, 3)], types[pick(0, 3)], pick(-50, 500) / 10.0,
                                           pick(1, 8), QStringLiteral("C%1").arg(pick(1, 3)));
            // About one rule in ten is inactive.
            r.isActive = pick(0, 9) > 0;
            rules << r;
        }
        PartnerProductMap links;
        for (int i = pick(0, 8); i > 0; --i)
            links[pick(1, 5)].insert(pick(1, 8));
        // Some lines lack a product (one in nine) or a category (one in six), and quantities start
        // at -1 to include lines that do not count. Sevenths and thirds are mostly inexact as
        // doubles, so a different order of adding can show.
        Rows lines;
        for (int i = pick(0, 30); i > 0; --i)
            lines.push_back(line(pick(0, 8) ? std::optional<qint64>(pick(1, 8)) : std::nullopt,
                                 pick(0, 5) ? std::optional<QString>(QStringLiteral("C%1").arg(pick(1, 3))) : std::nullopt,
                                 pick(-1, 4), pick(0, 9999) / 7.0, pick(-999, 9999) / 3.0));
        const QMap<qint64, double> want = referenceShares(rules, lines, links);
        const QList<PartnerShare> got = computePartnerShares(rules, lines, links);
        // The map hides the ranking, so the loop after it checks that totals never rise along the
        // list. It starts at 1 and passes over an empty or single result.
        ASSERT_EQ(sharesOf(got), want) << "round " << round;
        for (int i = 1; i < got.size(); ++i)
            ASSERT_GE(got[i - 1].value("total_share").toDouble(), got[i].value("total_share").toDouble());
    }
}
