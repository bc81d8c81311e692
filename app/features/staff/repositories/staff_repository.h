#pragma once

#include "features/staff/models/staff_member.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

class SqliteDatabase;

// Staff, their PIN hashes and whether staff and PINs are on for this device. Every change
// writes its activity-log row in the same transaction; no PIN and no hash ever goes into a
// row of the log. PIN checks take a moment each (Argon2id): call from a background lane.
class StaffRepository {
public:
    static inline const QString kNameRequired = QStringLiteral("Enter the person's name.");
    static inline const QString kNameTaken = QStringLiteral("Someone on the staff already has this name.");
    static inline const QString kWrongOwnerPin = QStringLiteral("That is not the owner's PIN.");
    static inline const QString kNotFound = QStringLiteral("This person is no longer on the staff.");
    static inline const QString kLastOwner = QStringLiteral("The last active owner cannot be removed or changed.");

    StaffRepository(); // the shared connection of DatabaseHelper
    explicit StaffRepository(SqliteDatabase& db);

    bool isEnabled();
    // Everyone, active first, by name; activeOnly leaves the others out.
    QList<StaffMember> list(bool activeOnly = false);
    std::optional<StaffMember> byId(qint64 id);

    // Turns staff and PINs on. With no owner yet, `name` and `pin` make the first one; with
    // owners already there (turned on before), `pin` must be one of theirs. Returns the owner.
    StaffMember enable(const QString& name, const QString& pin);
    // Turns them off with an owner's PIN (throws AppError kWrongOwnerPin otherwise). The staff
    // stay, for turning them on again.
    void disable(const QString& ownerPin);

    qint64 add(const QString& name, StaffRole role, const QString& pin);
    // Name, role and active; the last active owner keeps being one.
    void update(qint64 id, const QString& name, StaffRole role, bool active);
    void changePin(qint64 id, const QString& pin);

    // The active person with this id and PIN, if the PIN is theirs.
    std::optional<StaffMember> verify(qint64 id, const QString& pin);
    // The active person whose role holds `right` and whose PIN this is.
    std::optional<StaffMember> approverFor(const QString& pin, Right right);
    // A wrong PIN at the pad or the gate; `where` says which. The PIN itself is never kept.
    void recordWrongPin(const QString& where, const QString& person = {});

    // A lost owner PIN, from the device itself: the first active owner gets `pin` (an owner
    // named `name` is made when there is none). Returns the owner's name.
    QString resetOwner(const QString& pin, const QString& name);

private:
    SqliteDatabase& db();
    void setEnabled(bool on);
    bool hasActiveOwner();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
