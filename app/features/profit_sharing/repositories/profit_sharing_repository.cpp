/*
 * Reads and writes partners, sharing rules and the links between partners and products. Partners
 * and rules share two helpers, one that inserts and one that clears the active flag, and both pair
 * the change with an audit entry inside one transaction. Links take another path: the whole set of
 * a partner is compared, audited when it differs, then deleted and written again, also in one
 * transaction. The share computation is only passed on to a free function.
 */
#include "profit_sharing_repository.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tavrin {

ProfitSharingRepository::ProfitSharingRepository() = default;
ProfitSharingRepository::ProfitSharingRepository(SqliteDatabase& db) : m_db(&db) {}

// The shared connection is looked up at each call, not at construction, so a default-constructed
// repository does not touch DatabaseHelper until its first query.
SqliteDatabase& ProfitSharingRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

QList<Partner> ProfitSharingRepository::getPartners()
{
    const Rows rows = db().query(QStringLiteral("SELECT * FROM partners WHERE is_active = 1 ORDER BY name ASC"));
    QList<Partner> partners;
    partners.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        partners.append(Partner::fromMap(row));
    return partners;
}

namespace {

// Retires one row and records it with the values it had, in one transaction.
int retire(SqliteDatabase& d, const QString& table, qint64 id, const QString& action)
{
    return d.transaction([&] {
        // The old values must be read before the update, or the audit entry would already show the
        // row as inactive. The table name is put into the text because SQL cannot bind
        // identifiers; the callers pass fixed literals.
        const auto before = d.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
        const int changed = d.execute(QStringLiteral("UPDATE %1 SET is_active = 0 WHERE id = ?").arg(table), {id});
        // An id that matches no row changes nothing, leaves no audit entry and returns 0.
        if (changed > 0 && before)
            AuditLog::append(d, action, QString::number(id),
                             {{QStringLiteral("before"), QJsonObject::fromVariantMap(*before)}});
        return changed;
    });
}

qint64 insertRecorded(SqliteDatabase& d, const QString& table, OrderedMap values, const QString& action)
{
    // A new row has to start active, since getPartners and getRules select active rows only.
    values.insert(QStringLiteral("is_active"), 1);
    return d.transaction([&] {
        // The insert comes first because the audit entry is filed under the id it returns.
        const qint64 id = d.insert(table, values);
        AuditLog::append(d, action, QString::number(id), {{QStringLiteral("after"), AuditLog::values(values)}});
        return id;
    });
}

} // namespace

qint64 ProfitSharingRepository::insertPartner(const Partner& partner)
{
    return insertRecorded(db(), QStringLiteral("partners"), partner.toMap(), AuditAction::kPartnerSaved);
}

int ProfitSharingRepository::deletePartner(qint64 id)
{
    // The partner's rules and links stay; getRules drops them through its join.
    return retire(db(), QStringLiteral("partners"), id, AuditAction::kPartnerRemoved);
}

// The left join keeps rules without a target product; their product name stays empty and
// scopeDescription falls back to other text.
QList<ProfitSharingRule> ProfitSharingRepository::getRules()
{
    // The product join ignores the product's active flag: rules on retired products still count.
    const Rows rows = db().query(QStringLiteral(
        "SELECT r.*, p.name as partner_name, prd.name as product_name FROM profit_sharing_rules r "
        "JOIN partners p ON r.partner_id = p.id LEFT JOIN products prd ON r.target_id = prd.id "
        "WHERE r.is_active = 1 AND p.is_active = 1 ORDER BY r.id DESC"));
    QList<ProfitSharingRule> rules;
    rules.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        rules.append(ProfitSharingRule::fromMap(row));
    return rules;
}

qint64 ProfitSharingRepository::insertRule(const ProfitSharingRule& rule)
{
    return insertRecorded(db(), QStringLiteral("profit_sharing_rules"), rule.toMap(), AuditAction::kRuleSaved);
}

int ProfitSharingRepository::deleteRule(qint64 id)
{
    return retire(db(), QStringLiteral("profit_sharing_rules"), id, AuditAction::kRuleRemoved);
}

PartnerProductMap ProfitSharingRepository::getAllPartnerProductMap()
{
    const Rows rows = db().query(QStringLiteral("SELECT partner_id, product_id FROM partner_products"));
    PartnerProductMap map;
    for (const Row& row : rows)
        map[row.value(QStringLiteral("partner_id")).toLongLong()].insert(
            row.value(QStringLiteral("product_id")).toLongLong());
    return map;
}

void ProfitSharingRepository::setPartnerProducts(qint64 partnerId, const QList<qint64>& productIds)
{
    // The set only answers whether an id was seen; the list keeps the order, so 7, 3, 7 becomes 7,
    // 3.
    QList<qint64> distinct;
    QSet<qint64> seen;
    for (const qint64 id : productIds)
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    SqliteDatabase& d = db();
    d.transaction([&] {
        QJsonArray before;
        for (const Row& row : d.query(QStringLiteral("SELECT product_id FROM partner_products WHERE partner_id = ? "
                                                     "ORDER BY id"),
                                      {partnerId}))
            before.append(row.value(QStringLiteral("product_id")).toLongLong());
        QJsonArray after;
        for (const qint64 productId : distinct)
            after.append(productId);
        // The arrays are compared in order, so going from 3, 7 to 7, 3 is recorded as a change.
        // Since links are inserted in list order and read back by id, saving the same list again
        // adds no audit entry, although the rows are still rewritten.
        if (before != after)
            AuditLog::append(d, AuditAction::kPartnerSaved, QString::number(partnerId),
                             {{QStringLiteral("before"), QJsonObject{{QStringLiteral("products"), before}}},
                              {QStringLiteral("after"), QJsonObject{{QStringLiteral("products"), after}}}});
        // With an empty list only the delete takes effect and the partner ends up without links.
        d.execute(QStringLiteral("DELETE FROM partner_products WHERE partner_id = ?"), {partnerId});
        for (const qint64 productId : distinct)
            d.execute(QStringLiteral("INSERT INTO partner_products (partner_id, product_id) VALUES (?, ?)"),
                      {partnerId, productId});
    });
}

QList<PartnerShare> ProfitSharingRepository::computePartnerShares(const QList<ProfitSharingRule>& rules,
                                                                  const Rows& saleLines,
                                                                  const PartnerProductMap& partnerProducts)
{
    // The qualified name is needed: unqualified, it would find this member itself and recurse
    // without end.
    return tavrin::computePartnerShares(rules, saleLines, partnerProducts);
}

} // namespace tavrin
