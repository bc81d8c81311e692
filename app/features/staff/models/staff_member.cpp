/*
 * Turns staff roles into stored codes and labels, reads codes back, and decides what each role may
 * do. allows() looks up the lowest role for a right in table() and compares ranks. Doubtful cases
 * lean to less access: unknown codes become Cashier and unlisted rights need Owner.
 */
#include "staff_member.h"

namespace tavrin {

QString StaffRoleCode::of(StaffRole role)
{
    // A value outside the enum also ends at Cashier, the lowest role.
    switch (role) {
    case StaffRole::Owner:
        return kOwner;
    case StaffRole::Manager:
        return kManager;
    case StaffRole::Cashier:
        break;
    }
    return kCashier;
}

StaffRole StaffRoleCode::parse(const QString& code)
{
    // The match is exact: "owner" in lower case reads as Cashier.
    if (code == kOwner)
        return StaffRole::Owner;
    if (code == kManager)
        return StaffRole::Manager;
    return StaffRole::Cashier;
}

QString StaffRoleCode::label(StaffRole role)
{
    switch (role) {
    case StaffRole::Owner:
        return kOwnerLabel;
    case StaffRole::Manager:
        return kManagerLabel;
    case StaffRole::Cashier:
        break;
    }
    return kCashierLabel;
}

const QList<RightRow>& AccessRights::table()
{
    // Built once on the first call, so the returned reference stays good for later callers. Rights
    // are looked up by value, so the order of the rows does not affect access.
    static const QList<RightRow> rows = {
        {Right::Register, QStringLiteral("Register"), StaffRole::Cashier},
        {Right::Checkout, QStringLiteral("Checkout"), StaffRole::Cashier},
        {Right::CloseOwnShift, QStringLiteral("Close their own shift"), StaffRole::Cashier},
        {Right::OwnShiftSales, QStringLiteral("See their shift's sales"), StaffRole::Cashier},
        {Right::VoidCorrect, QStringLiteral("Void and correct sales"), StaffRole::Manager},
        {Right::Reports, QStringLiteral("Reports"), StaffRole::Manager},
        {Right::Activity, QStringLiteral("Activity log"), StaffRole::Manager},
        {Right::Products, QStringLiteral("Product prices and stock"), StaffRole::Manager},
        {Right::PaymentStoreSettings, QStringLiteral("Payment and store settings"), StaffRole::Owner},
        {Right::ProfitSharing, QStringLiteral("Profit sharing"), StaffRole::Owner},
        {Right::ResetData, QStringLiteral("Reset transaction data"), StaffRole::Owner},
        {Right::DataTransfer, QStringLiteral("Data transfer (merge, share)"), StaffRole::Owner},
        {Right::InstallerUpdate, QStringLiteral("Installer sharing and update"), StaffRole::Owner},
        {Right::Staff, QStringLiteral("Staff"), StaffRole::Owner},
    };
    return rows;
}

StaffRole AccessRights::minimumRole(Right right)
{
    for (const RightRow& row : table())
        if (row.right == right)
            return row.minimum;
    return StaffRole::Owner; // a right missing from the table is the owner's alone
}

bool AccessRights::allows(StaffRole role, Right right)
{
    // Compares the enum's numbers, so roles must stay numbered from lowest to highest. Reports
    // needs Manager, 1: a Cashier gives 0 >= 1, false, and an Owner 2 >= 1, true.
    return int(role) >= int(minimumRole(right));
}

} // namespace tavrin
