/*
 * Holds the person at the till and the current approval in memory, and answers from them whether a
 * right goes ahead. Changes to person or approver end in publish(), which hands the combined actor
 * to AuditActor. approve() starts the idle time, touch() moves it on and approvalLive() measures
 * it.
 */
#include "access_session.h"

#include "core/platform/clock.h"

namespace tavrin {

AccessSession& AccessSession::instance()
{
    static AccessSession session;
    return session;
}

void AccessSession::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        m_approver.reset();
    publish();
}

void AccessSession::signIn(const StaffMember& member)
{
    m_person = member;
    m_name = member.name;
    m_approver.reset();
    publish();
}

void AccessSession::signInName(const QString& name)
{
    m_person.reset();
    m_name = name;
    m_approver.reset();
    publish();
}

void AccessSession::signOut()
{
    m_person.reset();
    m_name.clear();
    m_approver.reset();
    publish();
}

bool AccessSession::approvalLive() const
{
    return m_approver && m_lastInput.isValid() && m_lastInput.msecsTo(tavrin::now()) < kIdleMs;
}

bool AccessSession::allows(Right right) const
{
    if (!m_enabled)
        return true;
    if (m_person && AccessRights::allows(m_person->role, right))
        return true;
    return approvalLive() && AccessRights::allows(m_approver->role, right);
}

void AccessSession::approve(const StaffMember& approver)
{
    m_approver = approver;
    m_lastInput = tavrin::now();
    publish();
}

void AccessSession::endApproval()
{
    if (!m_approver)
        return;
    m_approver.reset();
    publish();
}

void AccessSession::touch()
{
    if (!m_approver)
        return;
    // Checked before the time moves: input after six idle minutes ends the approval instead of
    // reviving it.
    if (!approvalLive()) {
        // Lapsed: the next restricted step asks again.
        endApproval();
        return;
    }
    m_lastInput = tavrin::now();
}

AuditActor AccessSession::actor() const
{
    AuditActor actor;
    actor.person = m_name;
    // Someone approving their own step is named once, as the person, not again as approver.
    if (m_approver && m_approver->name != m_name)
        actor.approvedBy = m_approver->name;
    return actor;
}

void AccessSession::publish()
{
    AuditActor::setSession(actor());
}

} // namespace tavrin
