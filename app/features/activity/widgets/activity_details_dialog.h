#pragma once

#include "core/audit/audit_log.h"
#include "core/widgets/kervo_dialog.h"

namespace tavrin {

// One row of the activity log opened: who, when, and the values before and after.
class ActivityDetailsDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kBefore = QStringLiteral("Before");
    static inline const QString kAfter = QStringLiteral("After");
    static inline const QString kOther = QStringLiteral("Details");
    static inline const QString kApproved = QStringLiteral("approved by %1");

    explicit ActivityDetailsDialog(const AuditEntry& entry, QWidget* parent = nullptr);
};

} // namespace tavrin
