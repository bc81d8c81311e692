#pragma once

#include "core/database/row.h"
#include "core/texts.h"

#include <QString>
#include <optional>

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
    // "currentPriorityNumber", in this order.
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

    // load() as a map (StoreSettings::toMap).
    static OrderedMap loadSettings();
    // save() of these values; no limit keeps the stored one.
    static void saveSettings(const QString& address, const QString& logoPath, const QString& phone,
                             std::optional<int> priorityResetLimit, const QString& storeName,
                             const QString& tagline);
    static int getNextPriorityNumber();
    static void resetPriorityNumber();
};

} // namespace tavrin
