#pragma once

#include "core/database/row.h"

#include <QString>
#include <optional>

namespace tavrin {

// What a profit sharing rule applies to (stored).
struct RuleScope {
    static inline const QString kGlobal = QStringLiteral("GLOBAL");
    static inline const QString kPartnerProducts = QStringLiteral("PARTNER_PRODUCTS");
    static inline const QString kCategory = QStringLiteral("CATEGORY");
    static inline const QString kProduct = QStringLiteral("PRODUCT");
};

// How a profit sharing rule computes the share (stored).
struct CalculationType {
    static inline const QString kPercentage = QStringLiteral("PERCENTAGE");
    static inline const QString kPercentageRevenue = QStringLiteral("PERCENTAGE_REVENUE");
    static inline const QString kFixed = QStringLiteral("FIXED");
    static inline const QString kFixedOverall = QStringLiteral("FIXED_OVERALL");
};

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
