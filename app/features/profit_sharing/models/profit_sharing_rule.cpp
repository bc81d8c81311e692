/*
 * Converts sharing rules between database rows and the struct, and turns a rule into the two short
 * texts shown for it: the badge with its share and the line saying what it covers. Both texts
 * compare the stored strings with the known constants and have a fallback for the rest.
 */
#include "profit_sharing_rule.h"

#include "core/database/row_reader.h"
#include "core/format.h"
#include "core/texts.h"

namespace tavrin {

using namespace rowread;

ProfitSharingRule ProfitSharingRule::fromMap(const Row& row)
{
    ProfitSharingRule r;
    r.id = optInt(row, QStringLiteral("id"));
    r.partnerId = requireInt(row, QStringLiteral("partner_id"));
    r.ruleScope = requireText(row, QStringLiteral("rule_scope"));
    r.targetId = optInt(row, QStringLiteral("target_id"));
    r.categoryName = optText(row, QStringLiteral("category_name"));
    r.calculationType = requireText(row, QStringLiteral("calculation_type"));
    r.shareValue = requireDouble(row, QStringLiteral("share_value"));
    r.isActive = flag(row, QStringLiteral("is_active"));
    r.partnerName = optText(row, QStringLiteral("partner_name"));
    r.productName = optText(row, QStringLiteral("product_name"));
    return r;
}

// The partner and product names are left out: they come from the joined tables in getRules and are
// not part of the rule that gets stored.
OrderedMap ProfitSharingRule::toMap() const
{
    return {
        {QStringLiteral("id"), nullable(id)},
        {QStringLiteral("partner_id"), partnerId},
        {QStringLiteral("rule_scope"), ruleScope},
        {QStringLiteral("target_id"), nullable(targetId)},
        {QStringLiteral("category_name"), nullable(categoryName)},
        {QStringLiteral("calculation_type"), calculationType},
        {QStringLiteral("share_value"), shareValue},
        {QStringLiteral("is_active"), isActive ? 1 : 0},
    };
}

QString ProfitSharingRule::formattedShareBadge() const
{
    if (calculationType == CalculationType::kPercentageRevenue)
        return formatAmount(shareValue, 1) + QStringLiteral("% Rev");
    if (calculationType == CalculationType::kPercentage)
        return formatAmount(shareValue, 1) + QStringLiteral("% Profit");
    if (calculationType == CalculationType::kFixedOverall)
        return CommonTexts::kCurrencyPrefix + formatAmount(shareValue) + QStringLiteral(" Total");
    // Reached by kFixed and also by any calculation type not matched above.
    return CommonTexts::kCurrencyPrefix + formatAmount(shareValue) + QStringLiteral(" / unit");
}

QString ProfitSharingRule::scopeDescription(int partnerProductCount) const
{
    if (ruleScope == RuleScope::kGlobal)
        return QStringLiteral("All Products (Global)");
    // The count comes from the caller because the rule does not hold the links: 1 gives "Partner's
    // Products (1 item)", 0 gives "(0 items)".
    if (ruleScope == RuleScope::kPartnerProducts)
        return QStringLiteral("Partner's Products (%1 %2)")
            .arg(partnerProductCount)
            .arg(partnerProductCount == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    if (ruleScope == RuleScope::kCategory)
        return QStringLiteral("Category (%1)").arg(categoryName.value_or(QStringLiteral("Unknown")));
    // Without a joined name the target id stands in: target 12 gives "Product (#12)", no target
    // gives "Product (#null)".
    if (ruleScope == RuleScope::kProduct)
        return QStringLiteral("Product (%1)")
            .arg(productName ? *productName
                             : QStringLiteral("#") + (targetId ? QString::number(*targetId) : QStringLiteral("null")));
    // An unknown scope is shown as it is stored.
    return ruleScope;
}

} // namespace tavrin
