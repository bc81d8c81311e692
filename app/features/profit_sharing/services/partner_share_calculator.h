#pragma once

#include "core/database/row.h"
#include "features/profit_sharing/models/profit_sharing_rule.h"
#include "features/profit_sharing/models/partner_share.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin {

// Partner id -> ids of the products linked to that partner.
using PartnerProductMap = QMap<qint64, QSet<qint64>>;

// One sale line as the share computation needs it.
struct ShareLine {
    std::optional<qint64> productId;
    std::optional<QString> category;
    qint64 quantity = 0;
    double lineSubtotal = 0.0;
    double lineProfit = 0.0;

    // Reads "product_id", "category", "quantity" (required), "line_subtotal", "line_profit";
    // throws FormatError on a missing quantity or a value of the wrong type.
    static ShareLine fromMap(const Row& row);
};

// What each partner is owed for the given sale lines: per line and partner the first rule level
// that yields rules (product, linked products, category, global) applies; FIXED_OVERALL rules
// pay once. Result maps have "partner_id", "partner_name" and "total_share" (unrounded), largest
// first; equal totals keep ascending partner id order. Pure: no database access.
// The same computation fed one line at a time, in the order the lines are to be summed, so a
// long period's lines need not be held: a line of quantity below 1 counts for nothing.
class PartnerShareTally {
public:
    // The rules and the links are referenced, not copied: they must outlive the tally.
    PartnerShareTally(const QList<ProfitSharingRule>& rules, const PartnerProductMap& partnerProducts);
    ~PartnerShareTally();
    PartnerShareTally(const PartnerShareTally&) = delete;
    PartnerShareTally& operator=(const PartnerShareTally&) = delete;

    // Some active rule names a partner: without one no line can earn anything.
    bool hasPartners() const;
    void add(const std::optional<qint64>& productId, const std::optional<QString>& category, qint64 quantity,
             double lineSubtotal, double lineProfit);
    QList<PartnerShare> result() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

QList<PartnerShare> computePartnerShares(const QList<ProfitSharingRule>& rules, const Rows& saleLines,
                                         const PartnerProductMap& partnerProducts);
QList<PartnerShare> computePartnerShares(const QList<ProfitSharingRule>& rules,
                                         const std::vector<ShareLine>& saleLines,
                                         const PartnerProductMap& partnerProducts);

} // namespace tavrin
