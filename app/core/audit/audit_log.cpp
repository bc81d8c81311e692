/*
 * Keeps an activity log in SQLite whose rows form a hash chain: each row stores the hash of the
 * one before it, and its own hash covers that link, its id and its content. Appending reads the
 * head of the chain and adds the next row in one transaction; verifying walks the rows from id 1
 * and recomputes what appending wrote, so the two must agree on field order and text. The acting
 * person comes from a scope on the current thread, or else from the session shared by the process.
 * Reading for display or CSV filters rows but does not check the chain.
 */
#include "audit_log.h"

#include "core/database/sqlite_database.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"

#include <QJsonDocument>
#include <QSysInfo>

#include <algorithm>
#include <sodium.h>
#include <mutex>

namespace tavrin {

namespace {

// Guards g_session, which threads share. t_scoped needs no lock, as each thread has its own.
std::mutex g_sessionMutex;
AuditActor g_session;
thread_local std::optional<AuditActor> t_scoped;

const QString kColumns = QStringLiteral(
    "id, created_at, device, person, approved_by, action, target, details, prev_hash, hash");
// The chain's head in one step: the last row kept and the highest id ever given (a row cut off
// the end leaves a gap that the check sees).
const QString kHead = QStringLiteral(
    "SELECT (SELECT seq FROM sqlite_sequence WHERE name = 'audit_log'), "
    "(SELECT id FROM audit_log ORDER BY id DESC LIMIT 1), (SELECT hash FROM audit_log ORDER BY id DESC LIMIT 1)");
const QString kSequence = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'audit_log'");
const QString kInsert = QStringLiteral(
    "INSERT INTO audit_log (id, created_at, device, person, approved_by, action, target, details, prev_hash, hash) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Columns are read by position, so this order and kColumns must change together.
AuditEntry entryFrom(Cursor& c)
{
    AuditEntry e;
    e.id = c.integer(0);
    e.createdAt = c.text(1);
    e.device = c.text(2);
    e.person = c.text(3);
    e.approvedBy = c.text(4);
    e.action = c.text(5);
    e.target = c.text(6);
    e.details = c.text(7);
    e.prevHash = c.text(8);
    e.hash = c.text(9);
    return e;
}

// A cell that a spreadsheet would read as a formula is given a leading apostrophe.
QString csvCell(const QString& value)
{
    QString v = value;
    // The apostrophe is added before the quoting, so it ends up inside the quotes: -5,0 becomes
    // "'-5,0". A plain =1+2 becomes '=1+2 without quotes.
    if (!v.isEmpty() && QStringLiteral("=+-@\t\r").contains(v.at(0)))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n'))
        || v.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return v;
}

} // namespace

AuditActor AuditActor::current()
{
    // A scope on this thread wins over the session, so work done for someone else is logged under
    // that person.
    if (t_scoped)
        return *t_scoped;
    return session();
}

void AuditActor::setSession(const AuditActor& actor)
{
    std::lock_guard lock(g_sessionMutex);
    g_session = actor;
}

AuditActor AuditActor::session()
{
    std::lock_guard lock(g_sessionMutex);
    return g_session;
}

// Remembers what was in force before, so scopes can nest. They have to end in reverse order and on
// the thread that opened them, since the destructor writes that thread's value back.
AuditActor::Scope::Scope(const AuditActor& actor) : m_previous(t_scoped)
{
    t_scoped = actor;
}

AuditActor::Scope::~Scope()
{
    t_scoped = m_previous;
}

QString AuditLog::deviceName()
{
    // Looked up once and kept for the life of the process, so a later change of host name shows
    // after a restart.
    static const QString name = [] {
        const QString host = QSysInfo::machineHostName();
        return host.isEmpty() ? QStringLiteral("this device") : host;
    }();
    return name;
}

QString AuditLog::contentHash(const AuditEntry& e)
{
    // Fields joined by the unit separator, which none of them can hold unnoticed: the id is part
    // of the content, so a row moved or slipped in between changes every hash after it. Hashed
    // field by field (the same bytes as the joined text) with libsodium's SHA-256, which costs a
    // row a few microseconds where Qt's takes several times that.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    const unsigned char sep = 0x1f;
    auto add = [&](const QByteArray& bytes) {
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  static_cast<unsigned long long>(bytes.size()));
    };
    add(QByteArray::number(e.id));
    // The order is part of the format: changing it, or adding a field, makes the rows already
    // stored fail verify(). The row's own hash is left out, as it is the result.
    for (const QString* field : {&e.createdAt, &e.device, &e.person, &e.approvedBy, &e.action, &e.target, &e.details,
                                 &e.prevHash}) {
        // Marks where a field ends; without it "ab" and "c" would hash the same as "a" and "bc".
        crypto_hash_sha256_update(&state, &sep, 1);
        add(field->toUtf8());
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

qint64 AuditLog::append(SqliteDatabase& db, const QString& action, const QString& target,
                        const QJsonObject& details)
{
    const AuditActor actor = AuditActor::current();
    // Reading the head and inserting belong to one transaction, or two writers could link to the
    // same previous row.
    return db.transaction([&] {
        AuditEntry e;
        // Stands as the link of the first row; it is replaced as soon as a last row is found.
        e.prevHash = kGenesisHash;
        qint64 lastId = 0, seq = 0;
        db.read(kHead, {}, [&](Cursor& c) {
            if (!c.next())
                return;
            seq = c.integer(0);
            if (!c.isNull(1)) {
                lastId = c.integer(1);
                e.prevHash = c.text(2);
            }
        });
        // Takes the higher of the last id and the sequence, so a cut is not papered over. With a
        // last row 7 and a sequence of 9 the new row gets 10, and verify(), which expects 8,
        // reports missing rows.
        e.id = std::max(lastId, seq) + 1;
        e.createdAt = toIsoLocal(tavrin::now());
        e.device = deviceName();
        e.person = actor.person;
        e.approvedBy = actor.approvedBy;
        e.action = action;
        e.target = target;
        // The details are hashed as this exact text. verify() hashes the stored text and does not
        // build the JSON again.
        e.details = QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
        // Has to come after all the other fields are filled, as it covers them.
        e.hash = contentHash(e);
        db.execute(kInsert, {e.id, e.createdAt, e.device, e.person, e.approvedBy, e.action, e.target, e.details,
                             e.prevHash, e.hash});
        return e.id;
    });
}

AuditVerifyResult AuditLog::verify(SqliteDatabase& db)
{
    AuditVerifyResult result;
    std::lock_guard lock(db.mutex()); // the chain and its sequence from one moment
    QString prev = kGenesisHash;
    // Ids run from 1 without gaps, so the count of rows passed also tells the next id.
    qint64 expectedId = 1;
    db.read(QStringLiteral("SELECT %1 FROM audit_log ORDER BY id").arg(kColumns), {}, [&](Cursor& c) {
        while (c.next()) {
            const AuditEntry e = entryFrom(c);
            ++result.rows;
            QString reason;
            // Rows come in id order, so a higher id means a gap before this row; a lower one can
            // only be a first row with an id below 1. The link and then the content are checked
            // once the id fits.
            if (e.id != expectedId)
                reason = e.id > expectedId ? kMissingRows : kLinkMismatch;
            else if (e.prevHash != prev)
                reason = kLinkMismatch;
            else if (contentHash(e) != e.hash)
                reason = kHashMismatch;
            if (!reason.isEmpty()) {
                result.ok = false;
                result.firstBrokenId = e.id;
                result.reason = reason;
                // Stops at the first broken row, so result.rows counts the rows read up to and
                // including it.
                return;
            }
            prev = e.hash;
            ++expectedId;
        }
    });
    if (!result.ok)
        return result;
    // Ids only grow (AUTOINCREMENT): a sequence past the last row means rows were cut off the end.
    const QVariant seq = db.scalar(kSequence);
    // expectedId - 1 is the last row seen. With rows 1 to 5 and a sequence of 7, the check 7 > 5
    // fails the log and names row 5, the last one kept. A table that never had a row has no
    // sequence, which is no error.
    if (!seq.isNull() && seq.toLongLong() > expectedId - 1) {
        result.ok = false;
        result.firstBrokenId = expectedId - 1;
        result.reason = kMissingLast;
    }
    return result;
}

void AuditLog::read(SqliteDatabase& db, const AuditFilter& filter, const std::function<void(const AuditEntry&)>& each)
{
    // Conditions and arguments are added in pairs, because the placeholders are filled by
    // position.
    QStringList where;
    QVariantList args;
    // created_at is ISO local text, so day bounds compare as text.
    if (filter.from) {
        where << QStringLiteral("created_at >= ?");
        args << filter.from->toString(Qt::ISODate);
    }
    if (filter.to) {
        where << QStringLiteral("created_at < ?");
        // The last day is included by stopping before the next one: for 2024-03-31 the bound is <
        // 2024-04-01. Comparing with <= 2024-03-31 would lose that whole day, since a text with a
        // time sorts after the bare date.
        args << filter.to->addDays(1).toString(Qt::ISODate);
    }
    if (!filter.person.isEmpty()) {
        where << QStringLiteral("(person = ? OR approved_by = ?)");
        args << filter.person << filter.person;
    }
    if (!filter.action.isEmpty()) {
        where << QStringLiteral("action = ?");
        args << filter.action;
    }
    const QString sql = QStringLiteral("SELECT %1 FROM audit_log%2 ORDER BY id")
                            .arg(kColumns, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    // Hands rows over one by one while the query is open, so a long log need not fit in memory;
    // list() collects them all.
    db.read(sql, args, [&](Cursor& c) {
        while (c.next())
            each(entryFrom(c));
    });
}

std::vector<AuditEntry> AuditLog::list(SqliteDatabase& db, const AuditFilter& filter)
{
    std::vector<AuditEntry> out;
    read(db, filter, [&](const AuditEntry& e) { out.push_back(e); });
    return out;
}

std::optional<AuditEntry> AuditLog::byId(SqliteDatabase& db, qint64 id)
{
    // Stays empty when no row has this id.
    std::optional<AuditEntry> out;
    db.read(QStringLiteral("SELECT %1 FROM audit_log WHERE id = ?").arg(kColumns), {id}, [&](Cursor& c) {
        if (c.next())
            out = entryFrom(c);
    });
    return out;
}

namespace {
QStringList distinctColumn(SqliteDatabase& db, const QString& sql)
{
    QStringList out;
    db.read(sql, {}, [&](Cursor& c) {
        while (c.next())
            out << c.text(0);
    });
    return out;
}
} // namespace

QStringList AuditLog::people(SqliteDatabase& db)
{
    // UNION drops duplicates, so someone who both acted and approved appears once; the ORDER BY
    // sorts the combined result.
    return distinctColumn(db, QStringLiteral("SELECT person FROM audit_log WHERE person <> '' UNION "
                                             "SELECT approved_by FROM audit_log WHERE approved_by <> '' ORDER BY 1"));
}

QStringList AuditLog::actions(SqliteDatabase& db)
{
    return distinctColumn(db, QStringLiteral("SELECT DISTINCT action FROM audit_log ORDER BY 1"));
}

QJsonObject AuditLog::values(const OrderedMap& map)
{
    QJsonObject out;
    // QJsonObject sorts by key, so the order of the map is not carried over.
    for (qsizetype i = 0; i < map.size(); ++i)
        out.insert(map.keys().at(i), QJsonValue::fromVariant(map.values().at(i)));
    return out;
}

QString AuditLog::csvHeader()
{
    return QStringLiteral("id,time,device,person,approved_by,action,target,details,prev_hash,hash");
}

QString AuditLog::csvLine(const AuditEntry& e)
{
    // The order must match csvHeader(). The id and the two hashes are joined as they are; the
    // other fields go through csvCell().
    return QStringList{QString::number(e.id), csvCell(e.createdAt), csvCell(e.device), csvCell(e.person),
                       csvCell(e.approvedBy), csvCell(e.action), csvCell(e.target), csvCell(e.details),
                       e.prevHash, e.hash}
        .join(QLatin1Char(','));
}

} // namespace tavrin
