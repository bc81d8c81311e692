#pragma once

#include <QList>
#include <QString>

namespace tavrin {

// The stored role of a staff member, lowest first.
enum class StaffRole { Cashier = 0, Manager = 1, Owner = 2 };

struct StaffRoleCode {
    static inline const QString kOwner = QStringLiteral("OWNER");
    static inline const QString kManager = QStringLiteral("MANAGER");
    static inline const QString kCashier = QStringLiteral("CASHIER");
    static inline const QString kOwnerLabel = QStringLiteral("Owner");
    static inline const QString kManagerLabel = QStringLiteral("Manager");
    static inline const QString kCashierLabel = QStringLiteral("Cashier");

    static QString of(StaffRole role);
    // Unknown codes read as Cashier: a damaged row never grants more.
    static StaffRole parse(const QString& code);
    static QString label(StaffRole role);
};

// Texts of the staff feature that other features show too.
struct StaffTexts {
    static inline const QString kStaysOnDevice =
        QStringLiteral("Staff and the activity log stay on this device: they are never in a transfer bundle.");
};

// A person who may use the till. The PIN is never held here, only checked against its hash.
struct StaffMember {
    qint64 id = 0;
    QString name;
    StaffRole role = StaffRole::Cashier;
    bool active = true;
};

// What a person may do. The table of rights by role is AccessRights::table().
enum class Right {
    Register,
    Checkout,
    CloseOwnShift,
    OwnShiftSales,
    VoidCorrect,
    Reports,
    Activity,
    Products,
    PaymentStoreSettings,
    ProfitSharing,
    ResetData,
    DataTransfer,
    InstallerUpdate,
    Staff,
};

struct RightRow {
    Right right;
    QString label;
    StaffRole minimum; // the lowest role that holds it; every role above holds it too
};

struct AccessRights {
    static const QList<RightRow>& table();
    static bool allows(StaffRole role, Right right);
    static StaffRole minimumRole(Right right);
};

} // namespace tavrin
