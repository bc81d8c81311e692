#pragma once

#include "core/database/row.h"

#include <QString>
#include <optional>

namespace tavrin {

inline const QString kScopeGlobal = QStringLiteral("GLOBAL");
inline const QString kScopePartnerProducts = QStringLiteral("PARTNER_PRODUCTS");
inline const QString kScopeCategory = QStringLiteral("CATEGORY");
inline const QString kScopeProduct = QStringLiteral("PRODUCT");
inline const QString kCalcPercentage = QStringLiteral("PERCENTAGE");
inline const QString kCalcPercentageRevenue = QStringLiteral("PERCENTAGE_REVENUE");
inline const QString kCalcFixed = QStringLiteral("FIXED");
inline const QString kCalcFixedOverall = QStringLiteral("FIXED_OVERALL");

struct ProfitSharingRule {
    std::optional<qint64> id;
    qint64 partnerId = 0;
    QString ruleScope;
    std::optional<qint64> targetId;
    std::optional<QString> categoryName;
    QString calculationType;
    double shareValue = 0.0;
    bool isActive = true;
    std::optional<QString> partnerName; // only when the query joined it
    std::optional<QString> productName; // only when the query joined it

    static ProfitSharingRule fromMap(const Row& row);
    OrderedMap toMap() const;

    QString formattedShareBadge() const;
    QString scopeDescription(int partnerProductCount) const;
};

} // namespace tavrin
