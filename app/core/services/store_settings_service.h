#pragma once

#include "core/database/row.h"

#include <QString>
#include <optional>

namespace tavrin {

// Store branding and the daily priority-number counter. Stateless: every call reads the store.
class StoreSettingsService {
public:
    static inline const QString kDefaultStoreName = QStringLiteral("Tavrin");
    static inline const QString kDefaultTagline = QStringLiteral("by Kervo Tech");
    static constexpr int kDefaultPriorityResetLimit = 100;

    // "storeName", "tagline", "logoPath", "phone", "address", "priorityResetLimit",
    // "currentPriorityNumber", in this order.
    static OrderedMap loadSettings();
    static void saveSettings(const QString& address, const QString& logoPath, const QString& phone,
                             std::optional<int> priorityResetLimit, const QString& storeName,
                             const QString& tagline);
    static int getNextPriorityNumber();
    static void resetPriorityNumber();
};

} // namespace tavrin
