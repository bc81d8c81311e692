#pragma once

#include "core/database/row.h"
#include "core/texts.h"

#include <QString>

namespace tavrin {

// Store branding and the priority-number counter as read from the preference store.
struct StoreSettings {
    QString storeName;
    QString tagline;
    QString logoPath;
    QString phone;
    QString address;
    int priorityResetLimit = 0;
    int currentPriorityNumber = 0;

    // "storeName", "tagline", "logoPath", "phone", "address", "priorityResetLimit",
    // "currentPriorityNumber", in this order: the form of a bundle's settings section and of
    // the activity log's rows.
    OrderedMap toMap() const;
};

// Store branding and the daily priority-number counter. Stateless: every call reads the store.
// Only this class knows the stored keys; callers see StoreSettings.
class StoreSettingsService {
public:
    static inline const QString kDefaultStoreName = CommonTexts::kProductName;
    static inline const QString kDefaultTagline = CommonTexts::kTagline;
    static constexpr int kDefaultPriorityResetLimit = 100;

    static StoreSettings load();
    // Writes the branding trimmed (an empty store name: the default) and the reset limit (below
    // 1: the default); the counter is left alone.
    static void save(const StoreSettings& settings);

    static int getNextPriorityNumber();
    static void resetPriorityNumber();
};

} // namespace tavrin
