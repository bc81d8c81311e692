#include "profit_sharing_repository.h"

#include "core/database/database_helper.h"

namespace tavrin {

ProfitSharingRepository::ProfitSharingRepository() = default;
ProfitSharingRepository::ProfitSharingRepository(SqliteDatabase& db) : m_db(&db) {}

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

qint64 ProfitSharingRepository::insertPartner(const Partner& partner)
{
    OrderedMap values = partner.toMap();
    values.insert(QStringLiteral("is_active"), 1);
    return db().insert(QStringLiteral("partners"), values);
}

int ProfitSharingRepository::deletePartner(qint64 id)
{
    // The partner's rules and links stay; getRules drops them through its join.
    return db().execute(QStringLiteral("UPDATE partners SET is_active = 0 WHERE id = ?"), {id});
}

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
    OrderedMap values = rule.toMap();
    values.insert(QStringLiteral("is_active"), 1);
    return db().insert(QStringLiteral("profit_sharing_rules"), values);
}

int ProfitSharingRepository::deleteRule(qint64 id)
{
    return db().execute(QStringLiteral("UPDATE profit_sharing_rules SET is_active = 0 WHERE id = ?"), {id});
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
    QList<qint64> distinct;
    QSet<qint64> seen;
    for (const qint64 id : productIds)
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    SqliteDatabase& d = db();
    d.transaction([&] {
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
    return tavrin::computePartnerShares(rules, saleLines, partnerProducts);
}

} // namespace tavrin
