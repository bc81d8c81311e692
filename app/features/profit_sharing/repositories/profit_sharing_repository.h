#pragma once

#include "features/profit_sharing/models/partner.h"
#include "features/profit_sharing/models/profit_sharing_rule.h"
#include "features/profit_sharing/services/partner_share_calculator.h"

#include <QList>

namespace tavrin {

class SqliteDatabase;

// Partners, sharing rules and partner-product links. Partners and rules are retired, never
// deleted; links are replaced per partner as a whole. Synchronous and thread-safe.
class ProfitSharingRepository {
public:
    ProfitSharingRepository(); // the shared connection of DatabaseHelper
    explicit ProfitSharingRepository(SqliteDatabase& db);

    // Active partners ordered by name.
    QList<Partner> getPartners();
    qint64 insertPartner(const Partner& partner);
    int deletePartner(qint64 id);

    // Active rules of active partners, newest first, with partner and product names.
    QList<ProfitSharingRule> getRules();
    qint64 insertRule(const ProfitSharingRule& rule);
    int deleteRule(qint64 id);

    // All links, retired partners and products included; partners without links are absent.
    PartnerProductMap getAllPartnerProductMap();
    // Replaces the partner's links by the distinct ids, in their first order; all or nothing.
    void setPartnerProducts(qint64 partnerId, const QList<qint64>& productIds);

    // See the free function of the same name.
    static QList<PartnerShare> computePartnerShares(const QList<ProfitSharingRule>& rules,
                                                    const Rows& saleLines,
                                                    const PartnerProductMap& partnerProducts);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
