#pragma once

#include "core/database/row.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class SqliteDatabase;

// Stored action codes of the activity log.
struct AuditAction {
    static inline const QString kSaleCorrected = QStringLiteral("sale.corrected");
    static inline const QString kSaleVoided = QStringLiteral("sale.voided");
    static inline const QString kDataReset = QStringLiteral("data.reset");
    static inline const QString kProductAdded = QStringLiteral("product.added");
    static inline const QString kProductEdited = QStringLiteral("product.edited");
    static inline const QString kProductRemoved = QStringLiteral("product.removed");
    static inline const QString kPartnerSaved = QStringLiteral("partner.saved");
    static inline const QString kPartnerRemoved = QStringLiteral("partner.removed");
    static inline const QString kRuleSaved = QStringLiteral("rule.saved");
    static inline const QString kRuleRemoved = QStringLiteral("rule.removed");
    static inline const QString kStoreSettings = QStringLiteral("settings.store");
    static inline const QString kPaymentSettings = QStringLiteral("settings.payment");
    static inline const QString kBundleMerged = QStringLiteral("bundle.merged");
    static inline const QString kShareStarted = QStringLiteral("share.started");
    static inline const QString kShareStopped = QStringLiteral("share.stopped");
    static inline const QString kShareWrongPin = QStringLiteral("share.wrong_pin");
    static inline const QString kPadWrongPin = QStringLiteral("pin.wrong");
    static inline const QString kShiftOpened = QStringLiteral("shift.opened");
    static inline const QString kShiftClosed = QStringLiteral("shift.closed");
    static inline const QString kStaffAdded = QStringLiteral("staff.added");
    static inline const QString kStaffEdited = QStringLiteral("staff.edited");
    static inline const QString kStaffEnabled = QStringLiteral("staff.enabled");
    static inline const QString kStaffDisabled = QStringLiteral("staff.disabled");
    static inline const QString kOwnerReset = QStringLiteral("staff.owner_reset");
    static inline const QString kApproved = QStringLiteral("access.approved");
};

// Who is acting, as the log records it: the signed-in person and, for one action or an
// unlocked back-office section, the person whose PIN allowed it.
struct AuditActor {
    QString person;
    QString approvedBy;

    // The process's actor: the innermost Scope on this thread, else the one set for the session.
    static AuditActor current();
    static void setSession(const AuditActor& actor);
    static AuditActor session();

    class Scope;
};

// Acts as `actor` on this thread while it lives (background work carries the actor of the
// moment it was asked for).
class AuditActor::Scope {
public:
    explicit Scope(const AuditActor& actor);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::optional<AuditActor> m_previous;
};

struct AuditEntry {
    qint64 id = 0;
    QString createdAt; // ISO local time with milliseconds
    QString device;
    QString person;
    QString approvedBy;
    QString action;
    QString target;
    QString details; // compact JSON: {"before": ..., "after": ...} and what else the action adds
    QString prevHash;
    QString hash;
};

struct AuditVerifyResult {
    bool ok = true;
    qint64 rows = 0;
    qint64 firstBrokenId = 0; // the first row that does not fit the chain (0 when ok)
    QString reason;
};

struct AuditFilter {
    std::optional<QDate> from; // inclusive
    std::optional<QDate> to;   // inclusive
    QString person;            // exact; empty: everyone
    QString action;            // exact code; empty: every action
};

// The append-only activity log. Each row carries the SHA-256 of the row before and of its own
// content, so a row changed, removed or slipped in with another tool breaks the chain.
class AuditLog {
public:
    static inline const QString kGenesisHash = QString(64, QLatin1Char('0'));
    static inline const QString kBrokenText = QStringLiteral("The activity log has been changed outside Tavrin.");
    static inline const QString kHashMismatch = QStringLiteral("its content does not match its hash");
    static inline const QString kLinkMismatch = QStringLiteral("it does not follow the row before it");
    static inline const QString kMissingRows = QStringLiteral("rows before it are missing");
    static inline const QString kMissingLast = QStringLiteral("rows after it are missing");

    // Appends one row inside the caller's transaction (a savepoint when one is open), so the row
    // and the change it records commit or roll back together. Returns the new row id.
    static qint64 append(SqliteDatabase& db, const QString& action, const QString& target,
                         const QJsonObject& details);

    // Walks the whole chain in id order.
    static AuditVerifyResult verify(SqliteDatabase& db);

    // Rows in id order (oldest first) that pass the filter. `each` sees every row in turn.
    static void read(SqliteDatabase& db, const AuditFilter& filter, const std::function<void(const AuditEntry&)>& each);
    static std::vector<AuditEntry> list(SqliteDatabase& db, const AuditFilter& filter);
    static std::optional<AuditEntry> byId(SqliteDatabase& db, qint64 id);
    static QStringList people(SqliteDatabase& db);
    static QStringList actions(SqliteDatabase& db);

    // The CSV header and one line per entry (RFC 4180 quoting, formula-leading cells defused).
    static QString csvHeader();
    static QString csvLine(const AuditEntry& entry);

    // A record's values (toMap) as the details' "before" or "after".
    static QJsonObject values(const OrderedMap& map);

    static QString contentHash(const AuditEntry& entry);
    static QString deviceName();
};

} // namespace tavrin
