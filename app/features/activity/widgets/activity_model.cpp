/*
 * Presents activity rows as a flat, read-only table. The rows arrive already loaded and filtered
 * through setRows, which replaces the whole list; after that the view asks for counts, headings
 * and cells one at a time. Cells come straight from the stored rows, except the action, whose
 * stored code is turned into a label at the moment it is asked for.
 */
#include "activity_model.h"

#include <QHash>

namespace tavrin {

void ActivityModel::setRows(std::vector<ActivityRow> rows)
{
    // The swap must happen between the two reset calls: views then drop their indexes and
    // selection and ask for everything again. A reference taken earlier from rowAt does not
    // survive this call.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ActivityModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means the view asks for children of a cell. A table has none, and answering
    // with the full count would make it look like a tree.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ActivityModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ActivityModel::actionLabel(const QString& code)
{
    // Built on the first call and shared by later ones, as this lookup runs for each action cell
    // that is drawn. A new action code needs a line here to get a readable label.
    static const QHash<QString, QString> labels = {
        {AuditAction::kSaleCorrected, QStringLiteral("Sale corrected")},
        {AuditAction::kSaleVoided, QStringLiteral("Sale voided")},
        {AuditAction::kDataReset, QStringLiteral("Transaction data reset")},
        {AuditAction::kProductAdded, QStringLiteral("Product added")},
        {AuditAction::kProductEdited, QStringLiteral("Product edited")},
        {AuditAction::kProductRemoved, QStringLiteral("Product removed")},
        {AuditAction::kPartnerSaved, QStringLiteral("Partner saved")},
        {AuditAction::kPartnerRemoved, QStringLiteral("Partner removed")},
        {AuditAction::kRuleSaved, QStringLiteral("Sharing rule saved")},
        {AuditAction::kRuleRemoved, QStringLiteral("Sharing rule removed")},
        {AuditAction::kStoreSettings, QStringLiteral("Store settings changed")},
        {AuditAction::kPaymentSettings, QStringLiteral("Payment settings changed")},
        {AuditAction::kBundleMerged, QStringLiteral("Bundle merged")},
        {AuditAction::kShareStarted, QStringLiteral("Share started")},
        {AuditAction::kShareStopped, QStringLiteral("Share stopped")},
        {AuditAction::kShareWrongPin, QStringLiteral("Wrong PIN at the share")},
        {AuditAction::kPadWrongPin, QStringLiteral("Wrong PIN")},
        {AuditAction::kShiftOpened, QStringLiteral("Shift opened")},
        {AuditAction::kShiftClosed, QStringLiteral("Shift closed")},
        {AuditAction::kStaffAdded, QStringLiteral("Staff added")},
        {AuditAction::kStaffEdited, QStringLiteral("Staff changed")},
        {AuditAction::kStaffEnabled, QStringLiteral("Staff and PINs turned on")},
        {AuditAction::kStaffDisabled, QStringLiteral("Staff and PINs turned off")},
        {AuditAction::kOwnerReset, QStringLiteral("Owner PIN reset")},
        {AuditAction::kApproved, QStringLiteral("PIN approval")},
    };
    return labels.value(code, code);
}

QVariant ActivityModel::data(const QModelIndex& index, int role) const
{
    // The index may come from before a reset that left fewer rows, so the row is checked against
    // the present count before it is used.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ActivityRow& r = m_rows.at(std::size_t(index.row()));
    // The tooltip repeats the cell's text, which lets a value cut short by a narrow column be read
    // in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case Time:
            return r.time;
        case Person:
            return r.person;
        case ApprovedBy:
            return r.approvedBy;
        case Action:
            return actionLabel(r.action);
        case Target:
            return r.target;
        default:
            break;
        }
    }
    return {};
}

QVariant ActivityModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headings and other roles, such as fonts or alignment, are left to the view's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        return kTime;
    case Person:
        return kPerson;
    case ApprovedBy:
        return kApprovedBy;
    case Action:
        return kAction;
    case Target:
        return kTarget;
    default:
        return {};
    }
}

} // namespace tavrin
