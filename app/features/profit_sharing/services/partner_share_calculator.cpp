#include "partner_share_calculator.h"

#include "core/errors.h"

namespace tavrin {

ShareLine ShareLine::fromMap(const Row&) { throw AppError(QStringLiteral("not implemented")); }
QList<PartnerShare> computePartnerShares(const QList<ProfitSharingRule>&, const Rows&, const PartnerProductMap&)
{ throw AppError(QStringLiteral("not implemented")); }
QList<PartnerShare> computePartnerShares(const QList<ProfitSharingRule>&, const std::vector<ShareLine>&,
                                         const PartnerProductMap&)
{ throw AppError(QStringLiteral("not implemented")); }

} // namespace tavrin
