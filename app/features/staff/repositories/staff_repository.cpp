/*
 * Keeps the staff rows and the device's on/off switch in SQLite and checks PINs against the stored
 * hashes. A salted hash cannot be looked up by value, so a PIN check loads active rows through
 * candidates() and runs PinHash::verify on them one at a time. Methods that change something do
 * their rule checks, the write and the log entry in one transaction lambda, and refuse by throwing
 * AppError with one of the class's messages. PINs are hashed before a row is written, so a badly
 * formed PIN stops the call early.
 */
#include "staff_repository.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "features/staff/services/pin_hash.h"

#include <QJsonObject>

#include <algorithm>

namespace tavrin {

namespace {

const QString kEnabledKey = QStringLiteral("staff_enabled");
const QString kColumns = QStringLiteral("id, name, role, is_active");

// Reads by position: a query that uses this must select id, name, role and is_active first and in
// that order. Extra columns may follow, as pin_hash does at index 4 in candidates().
StaffMember memberFrom(Cursor& c)
{
    return {c.integer(0), c.text(1), StaffRoleCode::parse(c.text(2)), c.integer(3) != 0};
}

// The shape logged under "before" and "after". It takes no hash, so none can reach the log by this
// way.
QJsonObject memberValues(const QString& name, StaffRole role, bool active)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("role"), StaffRoleCode::of(role)},
            {QStringLiteral("active"), active}};
}

// Ids and hashes of the active staff that pass `keep`.
struct Candidate {
    StaffMember member;
    QString hash;
};

// `where` is pasted into the SQL text, so it must be a fixed fragment that starts with " AND";
// values belong in `args`. " AND role = ?" gives "WHERE is_active = 1 AND role = ? ORDER BY id".
// The id order decides who counts as first when several rows fit.
QList<Candidate> candidates(SqliteDatabase& d, const QString& where, const QVariantList& args)
{
    QList<Candidate> out;
    d.read(QStringLiteral("SELECT id, name, role, is_active, pin_hash FROM staff WHERE is_active = 1%1 ORDER BY id")
               .arg(where),
           args, [&](Cursor& c) {
               while (c.next())
                   out.append({memberFrom(c), c.text(4)});
           });
    return out;
}

} // namespace

StaffRepository::StaffRepository() = default;
// The connection is borrowed, not owned, and must outlive the repository.
StaffRepository::StaffRepository(SqliteDatabase& db) : m_db(&db) {}

// Resolved on each call, so a default-constructed repository asks DatabaseHelper for its
// connection only when a method needs it.
SqliteDatabase& StaffRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

// Anything but "1" reads as off, and so does a key that was never written.
bool StaffRepository::isEnabled()
{
    return db().scalar(QStringLiteral("SELECT value FROM device_settings WHERE key = ?"), {kEnabledKey}).toString()
        == QStringLiteral("1");
}

void StaffRepository::setEnabled(bool on)
{
    // The upsert relies on `key` being unique in device_settings; without that SQLite rejects the
    // ON CONFLICT clause.
    db().execute(QStringLiteral("INSERT INTO device_settings (key, value) VALUES (?, ?) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                 {kEnabledKey, on ? QStringLiteral("1") : QStringLiteral("0")});
}

bool StaffRepository::hasActiveOwner()
{
    return !db().scalar(QStringLiteral("SELECT 1 FROM staff WHERE is_active = 1 AND role = ? LIMIT 1"),
                        {StaffRoleCode::kOwner})
                .isNull();
}

QList<StaffMember> StaffRepository::list(bool activeOnly)
{
    QList<StaffMember> out;
    // is_active DESC puts 1 before 0. NOCASE folds ASCII letters only, so accented names sort by
    // their bytes.
    db().read(QStringLiteral("SELECT %1 FROM staff%2 ORDER BY is_active DESC, name COLLATE NOCASE")
                  .arg(kColumns, activeOnly ? QStringLiteral(" WHERE is_active = 1") : QString()),
              {}, [&](Cursor& c) {
                  while (c.next())
                      out.append(memberFrom(c));
              });
    return out;
}

std::optional<StaffMember> StaffRepository::byId(qint64 id)
{
    std::optional<StaffMember> out;
    db().read(QStringLiteral("SELECT %1 FROM staff WHERE id = ?").arg(kColumns), {id}, [&](Cursor& c) {
        if (c.next())
            out = memberFrom(c);
    });
    return out;
}

StaffMember StaffRepository::enable(const QString& name, const QString& pin)
{
    SqliteDatabase& d = db();
    return d.transaction([&] {
        StaffMember owner;
        // Only active owners count here; the answer decides whether `pin` is checked against an
        // owner or becomes the first owner's PIN.
        if (hasActiveOwner()) {
            bool found = false;
            // Each verify is a deliberately slow hash run, so the loop stops at the first match.
            // If two owners share a PIN, the one with the lower id is returned.
            for (const Candidate& c : candidates(d, QStringLiteral(" AND role = ?"), {StaffRoleCode::kOwner}))
                if (PinHash::verify(c.hash, pin)) {
                    owner = c.member;
                    found = true;
                    break;
                }
            if (!found)
                throw AppError(kWrongOwnerPin);
        } else {
            // add() opens its own transaction inside this one, so transaction() has to accept
            // nesting. It throws on a blank name or a bad PIN, and then setEnabled(true) is not
            // reached.
            owner.id = add(name, StaffRole::Owner, pin);
            owner.name = name.trimmed();
            owner.role = StaffRole::Owner;
        }
        setEnabled(true);
        // With nobody signed in the log row would name no one, so the owner stands in. The scope
        // has to be alive while append() runs.
        AuditActor actor = AuditActor::current();
        if (actor.person.isEmpty())
            actor.person = owner.name;
        const AuditActor::Scope scope(actor);
        AuditLog::append(d, AuditAction::kStaffEnabled, owner.name, {});
        return owner;
    });
}

void StaffRepository::disable(const QString& ownerPin)
{
    // Accepts the PIN of an active person whose role holds Right::Staff. The slow hash checks
    // finish before the transaction opens, which keeps the transaction short.
    if (!approverFor(ownerPin, Right::Staff))
        throw AppError(kWrongOwnerPin);
    SqliteDatabase& d = db();
    d.transaction([&] {
        setEnabled(false);
        AuditLog::append(d, AuditAction::kStaffDisabled, QString(), {});
    });
}

qint64 StaffRepository::add(const QString& name, StaffRole role, const QString& pin)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw AppError(kNameRequired);
    // Hashed ahead of the transaction: it is slow, and it throws for an invalid PIN before
    // anything is written.
    const QString hash = PinHash::hash(pin);
    SqliteDatabase& d = db();
    return d.transaction([&] {
        // Names are unique among active staff only, ignoring ASCII case: an active "Anna" blocks
        // "anna", an inactive one does not.
        if (!d.scalar(QStringLiteral("SELECT 1 FROM staff WHERE name = ? COLLATE NOCASE AND is_active = 1"), {trimmed})
                 .isNull())
            throw AppError(kNameTaken);
        const QString at = toIsoLocal(tavrin::now());
        d.execute(QStringLiteral("INSERT INTO staff (name, role, pin_hash, is_active, created_at, updated_at) "
                                 "VALUES (?, ?, ?, 1, ?, ?)"),
                  {trimmed, StaffRoleCode::of(role), hash, at, at});
        // Must be read before the log entry is appended: that inserts a row on the same connection
        // and would replace the last id.
        const qint64 id = d.lastInsertRowId();
        AuditLog::append(d, AuditAction::kStaffAdded, trimmed,
                         {{QStringLiteral("after"), memberValues(trimmed, role, true)}});
        return id;
    });
}

void StaffRepository::update(qint64 id, const QString& name, StaffRole role, bool active)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw AppError(kNameRequired);
    SqliteDatabase& d = db();
    d.transaction([&] {
        // Read inside the transaction, since the old values feed both the last-owner rule and the
        // "before" half of the log entry.
        const auto before = byId(id);
        if (!before)
            throw AppError(kNotFound);
        // Applies only when an active owner would lose the role or be made inactive; a plain
        // rename skips the count. The count includes this person, so 1 means there is no other
        // owner: with two owners a demotion passes, with one it throws kLastOwner.
        if (before->active && before->role == StaffRole::Owner && (role != StaffRole::Owner || !active)
            && d.scalar(QStringLiteral("SELECT count(*) FROM staff WHERE is_active = 1 AND role = ?"),
                        {StaffRoleCode::kOwner})
                       .toLongLong()
                <= 1)
            throw AppError(kLastOwner);
        // `id <> ?` lets people keep their own name or change its case. Someone being made
        // inactive needs no free name, but making them active again runs this check.
        if (active
            && !d.scalar(QStringLiteral("SELECT 1 FROM staff WHERE name = ? COLLATE NOCASE AND is_active = 1 AND id <> ?"),
                         {trimmed, id})
                    .isNull())
            throw AppError(kNameTaken);
        d.execute(QStringLiteral("UPDATE staff SET name = ?, role = ?, is_active = ?, updated_at = ? WHERE id = ?"),
                  {trimmed, StaffRoleCode::of(role), active ? 1 : 0, toIsoLocal(tavrin::now()), id});
        AuditLog::append(d, AuditAction::kStaffEdited, trimmed,
                         {{QStringLiteral("before"), memberValues(before->name, before->role, before->active)},
                          {QStringLiteral("after"), memberValues(trimmed, role, active)}});
    });
}

void StaffRepository::changePin(qint64 id, const QString& pin)
{
    const QString hash = PinHash::hash(pin);
    SqliteDatabase& d = db();
    d.transaction([&] {
        const auto member = byId(id);
        if (!member)
            throw AppError(kNotFound);
        d.execute(QStringLiteral("UPDATE staff SET pin_hash = ?, updated_at = ? WHERE id = ?"),
                  {hash, toIsoLocal(tavrin::now()), id});
        // The log says that the PIN changed and nothing about its value.
        AuditLog::append(d, AuditAction::kStaffEdited, member->name,
                         {{QStringLiteral("after"), QJsonObject{{QStringLiteral("pin"), QStringLiteral("changed")}}}});
    });
}

// An unknown id, an inactive person and a wrong PIN all give nullopt, so the caller cannot tell
// them apart.
std::optional<StaffMember> StaffRepository::verify(qint64 id, const QString& pin)
{
    for (const Candidate& c : candidates(db(), QStringLiteral(" AND id = ?"), {id}))
        if (PinHash::verify(c.hash, pin))
            return c.member;
    return std::nullopt;
}

std::optional<StaffMember> StaffRepository::approverFor(const QString& pin, Right right)
{
    // Highest role first, so an owner's PIN is recognised as the owner's.
    QList<Candidate> all = candidates(db(), QString(), {});
    // Relies on StaffRole's numeric values rising with rank. The stable sort keeps id order within
    // a role.
    std::stable_sort(all.begin(), all.end(),
                     [](const Candidate& a, const Candidate& b) { return int(a.member.role) > int(b.member.role); });
    // The right is tested first because it is cheap; the slow hash then runs only for people who
    // could approve. A correct PIN of someone without the right gives nullopt, like a wrong one.
    for (const Candidate& c : all)
        if (AccessRights::allows(c.member.role, right) && PinHash::verify(c.hash, pin))
            return c.member;
    return std::nullopt;
}

void StaffRepository::recordWrongPin(const QString& where, const QString& person)
{
    SqliteDatabase& d = db();
    d.transaction([&] {
        AuditLog::append(d, AuditAction::kPadWrongPin, person, {{QStringLiteral("where"), where}});
    });
}

QString StaffRepository::resetOwner(const QString& pin, const QString& name)
{
    const QString hash = PinHash::hash(pin);
    SqliteDatabase& d = db();
    return d.transaction([&] {
        const QList<Candidate> owners = candidates(d, QStringLiteral(" AND role = ?"), {StaffRoleCode::kOwner});
        QString ownerName;
        if (owners.isEmpty()) {
            // A blank `name` falls back to the standard owner label, so the new row has a name.
            ownerName = name.trimmed().isEmpty() ? StaffRoleCode::kOwnerLabel : name.trimmed();
            const QString at = toIsoLocal(tavrin::now());
            d.execute(QStringLiteral("INSERT INTO staff (name, role, pin_hash, is_active, created_at, updated_at) "
                                     "VALUES (?, ?, ?, 1, ?, ?)"),
                      {ownerName, StaffRoleCode::kOwner, hash, at, at});
        } else {
            // Lowest id first, as candidates() sorts. `name` is ignored here and the owner keeps
            // the stored one.
            ownerName = owners.first().member.name;
            d.execute(QStringLiteral("UPDATE staff SET pin_hash = ?, updated_at = ? WHERE id = ?"),
                      {hash, toIsoLocal(tavrin::now()), owners.first().member.id});
        }
        AuditLog::append(d, AuditAction::kOwnerReset, ownerName, {});
        return ownerName;
    });
}

} // namespace tavrin
