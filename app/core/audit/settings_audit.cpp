#include "settings_audit.h"

#include "audit_log.h"
#include "core/database/sqlite_database.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"

namespace tavrin {

namespace {

void recordIfChanged(SqliteDatabase& db, const QString& action, OrderedMap before, OrderedMap after)
{
    // The priority counter moves with every sale: it is not a setting anyone changes.
    before.remove(QStringLiteral("currentPriorityNumber"));
    after.remove(QStringLiteral("currentPriorityNumber"));
    const QJsonObject b = AuditLog::values(before);
    const QJsonObject a = AuditLog::values(after);
    if (b != a)
        AuditLog::append(db, action, QString(), {{QStringLiteral("before"), b}, {QStringLiteral("after"), a}});
}

} // namespace

void saveSettingsRecorded(SqliteDatabase& db, const std::function<void()>& save)
{
    // The log row holds the settings under the same names as a bundle's settings section.
    db.transaction([&] {
        const OrderedMap storeBefore = StoreSettingsService::load().toMap();
        const OrderedMap paymentBefore = PaymentSettingsService::load().toMap();
        save();
        recordIfChanged(db, AuditAction::kStoreSettings, storeBefore, StoreSettingsService::load().toMap());
        recordIfChanged(db, AuditAction::kPaymentSettings, paymentBefore, PaymentSettingsService::load().toMap());
    });
}

} // namespace tavrin
