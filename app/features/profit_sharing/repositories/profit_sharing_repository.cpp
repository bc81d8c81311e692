#include "profit_sharing_repository.h"

#include "core/database/database_helper.h"
#include "core/errors.h"

namespace tavrin {

ProfitSharingRepository::ProfitSharingRepository() = default;
ProfitSharingRepository::ProfitSharingRepository(SqliteDatabase& db) : m_db(&db) {}
SqliteDatabase& ProfitSharingRepository::db() { return m_db ? *m_db : DatabaseHelper::instance().database(); }

QList<Partner> ProfitSharingRepository::getPartners() { throw AppError(QStringLiteral("not implemented")); }
qint64 ProfitSharingRepository::insertPartner(const Partner&) { throw AppError(QStringLiteral("not implemented")); }
int ProfitSharingRepository::deletePartner(qint64) { throw AppError(QStringLiteral("not implemented")); }
QList<ProfitSharingRule> ProfitSharingRepository::getRules() { throw AppError(QStringLiteral("not implemented")); }
qint64 ProfitSharingRepository::insertRule(const ProfitSharingRule&) { throw AppError(QStringLiteral("not implemented")); }
int ProfitSharingRepository::deleteRule(qint64) { throw AppError(QStringLiteral("not implemented")); }
PartnerProductMap ProfitSharingRepository::getAllPartnerProductMap() { throw AppError(QStringLiteral("not implemented")); }
void ProfitSharingRepository::setPartnerProducts(qint64, const QList<qint64>&) { throw AppError(QStringLiteral("not implemented")); }
QList<PartnerShare> ProfitSharingRepository::computePartnerShares(const QList<ProfitSharingRule>& rules,
                                                                  const Rows& saleLines,
                                                                  const PartnerProductMap& partnerProducts)
{
    return tavrin::computePartnerShares(rules, saleLines, partnerProducts);
}

} // namespace tavrin
