/*
 * Works out how much each partner earns from a set of sale lines. Calculator sorts the active
 * rules by partner and scope once, and resolve() picks the rules that apply to one kind of line.
 * PartnerShareTally::add() caches those picks, adds per-line amounts to running totals and only
 * flags lump sums; result() then pays the flagged lump sums, sorts and names the partners. Both
 * computePartnerShares() overloads end up in the same tally. The tally keeps pointers into the
 * rule list and link map it was given, so both must stay alive and unchanged while it is in use.
 */
#include "partner_share_calculator.h"

#include "core/database/row_reader.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrin {

namespace {

// Decided once per rule, so the per-line loop switches on an enum instead of comparing strings.
enum class Kind { Fixed, PercentageRevenue, FixedOverall, PercentageProfit };

Kind kindOf(const QString& calculationType)
{
    if (calculationType == CalculationType::kFixed)
        return Kind::Fixed;
    if (calculationType == CalculationType::kPercentageRevenue)
        return Kind::PercentageRevenue;
    if (calculationType == CalculationType::kFixedOverall)
        return Kind::FixedOverall;
    return Kind::PercentageProfit; // "PERCENTAGE" and anything unknown
}

// One partner's active rules, split by scope; each list keeps the partner's rule order.
struct PartnerRules {
    qint64 id = 0;
    QString name;
    // The ints here and in the lists below are indexes into Calculator::rules, not rule ids.
    std::unordered_map<qint64, std::vector<int>> product; // target product id -> rules
    std::vector<int> linked;
    QHash<QString, std::vector<int>> category;
    std::vector<int> global;
    // Borrowed from the caller's map; null when the partner has no entry there.
    const QSet<qint64>* links = nullptr;
};

// One chosen rule for one kind of line.
struct Step {
    int partner;
    Kind kind;
    double value;
    int rule;
};

// For one kind of line: the chosen rules, partner by partner in first-met order and each
// partner's rules in its order, flattened so the per-line loop touches one array.
struct Applied {
    std::vector<Step> steps;
    std::vector<int> partners;
    // Lets add() mark the partners as earning once per cached choice instead of on every line.
    bool used = false; // some counted line took these rules
};

struct Calculator {
    // Points into the caller's list, which therefore must not be changed or destroyed before the
    // calculator.
    std::vector<const ProfitSharingRule*> rules; // active rules in the given order
    // Parallel to rules: kinds[r] belongs to rules[r], so both must grow together.
    std::vector<Kind> kinds;
    std::vector<PartnerRules> partners;

    // Products for which some partner has a product rule or a linked-products rule with a link:
    // only those need a choice of their own; every other line's choice depends on its category.
    std::unordered_set<qint64> specific;

    Calculator(const QList<ProfitSharingRule>& all, const PartnerProductMap& partnerProducts)
    {
        std::unordered_map<qint64, int> partnerIndex;
        for (const ProfitSharingRule& rule : all) {
            if (!rule.isActive)
                continue;
            // Counts active rules only: if the first of three rules is inactive, the second gets
            // index 0.
            const int r = int(rules.size());
            rules.push_back(&rule);
            kinds.push_back(kindOf(rule.calculationType));
            // The size before the push_back below is exactly the slot the new partner will take;
            // for a known partner the existing index is kept.
            auto [it, added] = partnerIndex.try_emplace(rule.partnerId, int(partners.size()));
            if (added) {
                PartnerRules p;
                p.id = rule.partnerId;
                const auto links = partnerProducts.constFind(rule.partnerId);
                if (links != partnerProducts.constEnd())
                    p.links = &links.value();
                partners.push_back(std::move(p));
            }
            PartnerRules& p = partners[size_t(it->second)];
            // The first non-empty name among the partner's active rules wins; later ones are
            // ignored.
            if (p.name.isEmpty() && rule.partnerName && !rule.partnerName->isEmpty())
                p.name = *rule.partnerName;
            if (rule.ruleScope == RuleScope::kProduct) {
                // A product rule without a target joins no list, yet its partner is already
                // registered and stays in partners.
                if (rule.targetId)
                    p.product[*rule.targetId].push_back(r);
            } else if (rule.ruleScope == RuleScope::kPartnerProducts) {
                p.linked.push_back(r);
            } else if (rule.ruleScope == RuleScope::kCategory) {
                if (rule.categoryName)
                    p.category[*rule.categoryName].push_back(r);
            } else if (rule.ruleScope == RuleScope::kGlobal) {
                p.global.push_back(r);
            }
        }
        // Runs after all rules are read, because a partner's linked rules may come later in the
        // list than its other rules.
        for (const PartnerRules& p : partners) {
            for (const auto& [productId, rules] : p.product)
                specific.insert(productId);
            if (!p.linked.empty() && p.links)
                for (const qint64 productId : *p.links)
                    specific.insert(productId);
        }
    }

    // Per partner the first level that yields rules: product, linked products, category, global.
    Applied resolve(const std::optional<qint64>& productId, const std::optional<QString>& category) const
    {
        Applied applied;
        for (size_t i = 0; i < partners.size(); ++i) {
            const PartnerRules& p = partners[i];
            const std::vector<int>* chosen = nullptr;
            // Levels replace each other and do not add up: with a global 10% rule and a category
            // 5% rule, a line in that category earns the partner 5%, not 15%.
            if (productId) {
                if (const auto it = p.product.find(*productId); it != p.product.end())
                    chosen = &it->second;
                if (!chosen && !p.linked.empty() && p.links && p.links->contains(*productId))
                    chosen = &p.linked;
            }
            if (!chosen && category) {
                if (const auto it = p.category.constFind(*category); it != p.category.constEnd())
                    chosen = &it.value();
            }
            if (!chosen && !p.global.empty())
                chosen = &p.global;
            // A partner without a matching level gets no step and is not listed in
            // applied.partners, so this kind of line does not make it appear in the result.
            if (!chosen)
                continue;
            applied.partners.push_back(int(i));
            // Every rule of the chosen level applies, so two global rules of one partner both pay.
            for (const int r : *chosen)
                applied.steps.push_back({int(i), kinds[size_t(r)], rules[size_t(r)]->shareValue, r});
        }
        return applied;
    }
};

// The product's category normally follows the product, so the choice is cached per product
// and recomputed only when a line brings another category.
struct ProductChoice {
    // The category the cached choice was made for; add() compares it before reusing the choice.
    std::optional<QString> category;
    Applied applied;
};

} // namespace

ShareLine ShareLine::fromMap(const Row& row)
{
    using namespace rowread;
    ShareLine line;
    line.productId = optInt(row, QStringLiteral("product_id"));
    line.category = optText(row, QStringLiteral("category"));
    line.quantity = requireInt(row, QStringLiteral("quantity"));
    line.lineSubtotal = doubleOr(row, QStringLiteral("line_subtotal"), 0.0);
    line.lineProfit = doubleOr(row, QStringLiteral("line_profit"), 0.0);
    return line;
}

QList<PartnerShare> computePartnerShares(const QList<ProfitSharingRule>& rules, const Rows& saleLines,
                                         const PartnerProductMap& partnerProducts)
{
    std::vector<ShareLine> lines;
    lines.reserve(saleLines.size());
    for (const Row& row : saleLines)
        lines.push_back(ShareLine::fromMap(row));
    return computePartnerShares(rules, lines, partnerProducts);
}

struct PartnerShareTally::State {
    // Must stay the first member: the initializers of the three vectors below read their sizes
    // from it.
    Calculator calc;
    // One entry per partner, without lump sums, which are added in result().
    std::vector<double> totals;
    // Set when a counted line picked a rule for the partner, even if the amount came to zero.
    std::vector<bool> earned;
    // One entry per active rule, not per partner.
    std::vector<bool> lumpSum;
    std::unordered_map<qint64, ProductChoice> byProduct;
    QHash<QString, Applied> byCategory; // lines whose product has no rule or link of its own
    std::optional<Applied> bare;        // the same without a category

    State(const QList<ProfitSharingRule>& rules, const PartnerProductMap& partnerProducts)
        : calc(rules, partnerProducts), totals(calc.partners.size(), 0.0), earned(calc.partners.size(), false),
          lumpSum(calc.rules.size(), false)
    {
    }
};

PartnerShareTally::PartnerShareTally(const QList<ProfitSharingRule>& rules, const PartnerProductMap& partnerProducts)
    : m_state(std::make_unique<State>(rules, partnerProducts))
{
}

// Defined here because unique_ptr needs the complete State type to delete it, and the header's
// users do not see that type.
PartnerShareTally::~PartnerShareTally() = default;

bool PartnerShareTally::hasPartners() const
{
    return !m_state->calc.partners.empty();
}

void PartnerShareTally::add(const std::optional<qint64>& productId, const std::optional<QString>& category,
                            qint64 quantity, double lineSubtotal, double lineProfit)
{
    State& s = *m_state;
    // Lines with a quantity of zero or less are dropped whole: they add no amount, trigger no lump
    // sum and mark nobody as earning.
    if (quantity < 1 || s.calc.partners.empty())
        return;
    Applied* applied = nullptr;
    Applied uncached;
    if (productId && s.calc.specific.count(*productId)) {
        // The entry is created empty and filled only when new, so resolve() runs once per product
        // as long as its category stays the same.
        auto [it, added] = s.byProduct.try_emplace(*productId);
        if (added) {
            it->second.category = category;
            it->second.applied = s.calc.resolve(productId, category);
        }
        if (it->second.category == category) {
            applied = &it->second.applied;
        } else {
            // The cached entry keeps its first category. If a product comes as A, B, A, the B line
            // is resolved on its own and the last line uses the cache again.
            uncached = s.calc.resolve(productId, category);
            applied = &uncached;
        }
    } else if (category) {
        auto it = s.byCategory.find(*category);
        // Leaving out the product id gives the same choice, since no partner has a product rule or
        // usable link for it; products of one category can thus share an entry.
        if (it == s.byCategory.end())
            it = s.byCategory.insert(*category, s.calc.resolve(std::nullopt, category));
        applied = &it.value();
    } else {
        if (!s.bare)
            s.bare = s.calc.resolve(std::nullopt, std::nullopt);
        applied = &*s.bare;
    }
    // An uncached choice always starts unused and sets the flags again, which changes nothing.
    if (!applied->used) {
        applied->used = true;
        for (const int partner : applied->partners)
            s.earned[size_t(partner)] = true;
    }
    const double q = double(quantity);
    for (const Step& step : applied->steps) {
        double& total = s.totals[size_t(step.partner)];
        switch (step.kind) {
        case Kind::Fixed:
            // An amount per unit: a value of 2.5 with quantity 4 adds 10.
            total += step.value * q;
            break;
        case Kind::PercentageRevenue:
            // The line subtotal is used as it is, without multiplying by quantity: 10 percent of
            // 200 adds 20.
            total += step.value / 100.0 * lineSubtotal;
            break;
        case Kind::FixedOverall:
            // Only remembered here; adding the value on each line would pay the lump sum many
            // times over.
            s.lumpSum[size_t(step.rule)] = true;
            break;
        case Kind::PercentageProfit:
            // A line sold at a loss lowers the total: 20 percent of -50 adds -10.
            total += step.value / 100.0 * lineProfit;
            break;
        }
    }
}

QList<PartnerShare> PartnerShareTally::result() const
{
    const State& s = *m_state;
    const Calculator& calc = s.calc;
    // Lump sums go into a copy, so calling result() twice does not pay them twice and more lines
    // can be added in between.
    std::vector<double> totals = s.totals;
    // A lump sum pays once per computation, only when it was chosen for a counted line.
    for (size_t r = 0; r < calc.rules.size(); ++r) {
        if (!s.lumpSum[r])
            continue;
        // Partner ids are unique in calc.partners, so at most one entry matches.
        for (size_t i = 0; i < calc.partners.size(); ++i)
            if (calc.partners[i].id == calc.rules[r]->partnerId)
                totals[i] += calc.rules[r]->shareValue;
    }

    // Sorts indexes rather than partners, which keeps totals and calc.partners aligned. A partner
    // whose total is zero is still listed if it earned.
    std::vector<size_t> order;
    for (size_t i = 0; i < calc.partners.size(); ++i)
        if (s.earned[i])
            order.push_back(i);
    // Equal totals keep ascending partner id order.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (totals[a] != totals[b])
            return totals[a] > totals[b];
        return calc.partners[a].id < calc.partners[b].id;
    });

    QList<PartnerShare> result;
    result.reserve(qsizetype(order.size()));
    for (const size_t i : order) {
        const PartnerRules& p = calc.partners[i];
        PartnerShare share;
        share.insert(QStringLiteral("partner_id"), p.id);
        // Without a name in any active rule, partner 7 is shown as "Partner #7".
        share.insert(QStringLiteral("partner_name"),
                     p.name.isEmpty() ? QStringLiteral("Partner #%1").arg(p.id) : p.name);
        share.insert(QStringLiteral("total_share"), totals[i]);
        result.append(share);
    }
    return result;
}

QList<PartnerShare> computePartnerShares(const QList<ProfitSharingRule>& rules,
                                         const std::vector<ShareLine>& saleLines,
                                         const PartnerProductMap& partnerProducts)
{
    // The tally lives only within this call, so the borrowed rules and links outlast it.
    PartnerShareTally tally(rules, partnerProducts);
    for (const ShareLine& line : saleLines)
        tally.add(line.productId, line.category, line.quantity, line.lineSubtotal, line.lineProfit);
    return tally.result();
}

} // namespace tavrin
