#pragma once

#include "core/audit/audit_log.h"
#include "features/staff/models/staff_member.h"

#include <QDateTime>
#include <optional>

namespace tavrin {

// Who is at the till in this program, and which right holder's PIN last opened a back-office
// section or allowed an action. Lives on the interface thread; keeps AuditActor's session in
// step so every log row names them. With staff off it only carries the shift's cashier name,
// and every right is allowed.
class AccessSession {
public:
    // An approval lapses after this long without input.
    static constexpr qint64 kIdleMs = 5 * 60'000;

    static AccessSession& instance();

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The signed-in person (staff on) or only a name (staff off: the shift's cashier).
    void signIn(const StaffMember& member);
    void signInName(const QString& name);
    void signOut();
    const std::optional<StaffMember>& person() const { return m_person; }

    // Whether `right` goes ahead without a PIN: staff off, the person holds it, or an approval
    // that has not lapsed holds it.
    bool allows(Right right) const;
    // A right holder typed their PIN: what they may do goes ahead, recorded as approved by them,
    // until the register is shown again or kIdleMs pass without input.
    void approve(const StaffMember& approver);
    void endApproval();
    // Input was seen: the approval's idle time starts over.
    void touch();
    const std::optional<StaffMember>& approver() const { return m_approver; }

    AuditActor actor() const;

private:
    void publish();
    bool approvalLive() const;

    bool m_enabled = false;
    std::optional<StaffMember> m_person;
    QString m_name;
    std::optional<StaffMember> m_approver;
    QDateTime m_lastInput;
};

} // namespace tavrin
