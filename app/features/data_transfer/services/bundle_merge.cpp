// The merge import: pictures staged into the media folder, data.json streamed through a SAX
// parser with each row applied as it arrives, inside one transaction; then the settings.
#include "bundle_archive.h"
#include "bundle_limits.h"
#include "bundle_tables.h"
#include "core/database/sqlite_database.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "data_bundle_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <istream>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace tavrin {

using namespace bundle;

namespace {

constexpr std::size_t kMaxColumns = 16;

// One JSON value of a row, as read.
struct Val {
    enum Kind : std::uint8_t { Missing, Null, Bool, Int, Float, Str };
    Kind kind = Missing;
    bool b = false;
    std::int64_t i = 0;
    double d = 0.0;
    std::string s;

    bool present() const { return kind != Missing && kind != Null; }
};

QString tableText(Table t)
{
    return QString::fromLatin1(kTables[t].name.data(), qsizetype(kTables[t].name.size()));
}

QString columnText(Table t, int col)
{
    return QString::fromLatin1(kTables[t].columns[col].data(), qsizetype(kTables[t].columns[col].size()));
}

[[noreturn]] void notANumber(Table t, int col)
{
    throw FormatError(BundleLimits::kInvalidPrefix
                      + QStringLiteral("\"%1\" in \"%2\" is not a number.").arg(columnText(t, col), tableText(t)));
}

[[noreturn]] void notAText(Table t, int col)
{
    throw FormatError(BundleLimits::kInvalidPrefix
                      + QStringLiteral("\"%1\" in \"%2\" is not a text.").arg(columnText(t, col), tableText(t)));
}

[[noreturn]] void notAList(Table t)
{
    throw FormatError(BundleLimits::kInvalidPrefix + QStringLiteral("\"%1\" is not a list.").arg(tableText(t)));
}

[[noreturn]] void rowNotAnObject(Table t)
{
    throw FormatError(BundleLimits::kInvalidPrefix
                      + QStringLiteral("a row of \"%1\" is not an object.").arg(tableText(t)));
}

[[noreturn]] void databaseFailed(sqlite3* h)
{
    throw AppError(QStringLiteral("The bundle could not be saved: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

// Integer column: any JSON number, truncated toward zero; nullopt when missing or null.
std::optional<std::int64_t> intOf(const Val& v, Table t, int col)
{
    switch (v.kind) {
    case Val::Missing:
    case Val::Null:
        return std::nullopt;
    case Val::Int:
        return v.i;
    case Val::Float: {
        const double d = std::trunc(v.d);
        if (!(d > -9.2e18 && d < 9.2e18))
            notANumber(t, col);
        return std::int64_t(d);
    }
    default:
        notANumber(t, col);
    }
}

double realOf(const Val& v, Table t, int col, double fallback = 0.0)
{
    switch (v.kind) {
    case Val::Missing:
    case Val::Null:
        return fallback;
    case Val::Int:
        return double(v.i);
    case Val::Float:
        return v.d;
    default:
        notANumber(t, col);
    }
}

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A key text (code, name, invoice number) trimmed of blanks; null reads as empty.
std::string keyTextOf(const Val& v, Table t, int col)
{
    if (!v.present())
        return {};
    if (v.kind != Val::Str)
        notAText(t, col);
    const std::string& s = v.s;
    if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80))
        return QString::fromStdString(s).trimmed().toStdString(); // Unicode spaces at an edge
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && isBlank(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && isBlank(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// A prepared statement of the merge, reset and finalised by its owner.
class Statement {
public:
    Statement(sqlite3* h, const char* sql) : m_h(h)
    {
        if (sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            databaseFailed(h);
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void null(int i) { check(sqlite3_bind_null(m_stmt, i)); }
    void integer(int i, std::int64_t v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
    void optionalInteger(int i, std::optional<std::int64_t> v) { v ? integer(i, *v) : null(i); }
    void real(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); }
    void text(int i, const std::string& v)
    {
        check(sqlite3_bind_text64(m_stmt, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    void text(int i, const char* v) { check(sqlite3_bind_text(m_stmt, i, v, -1, SQLITE_STATIC)); }
    // A value copied unchanged (null included), or `fallback` when missing or null if given.
    void copy(int i, const Val& v, const char* fallback = nullptr)
    {
        switch (v.kind) {
        case Val::Missing:
        case Val::Null: fallback ? text(i, fallback) : null(i); break;
        case Val::Bool: integer(i, v.b ? 1 : 0); break;
        case Val::Int: integer(i, v.i); break;
        case Val::Float: real(i, v.d); break;
        case Val::Str: text(i, v.s); break;
        }
    }
    void copy(int i, const Val& v, const std::string& fallback)
    {
        v.present() ? copy(i, v) : text(i, fallback);
    }

    void run()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            databaseFailed(m_h);
    }
    std::optional<std::int64_t> firstId()
    {
        const int rc = sqlite3_step(m_stmt);
        std::optional<std::int64_t> id;
        if (rc == SQLITE_ROW)
            id = sqlite3_column_int64(m_stmt, 0);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            databaseFailed(m_h);
        return id;
    }
    std::int64_t insert()
    {
        run();
        return sqlite3_last_insert_rowid(m_h);
    }
    // The first row id not in `claimed`, in id order.
    std::optional<std::int64_t> firstUnclaimedId(const std::unordered_set<std::int64_t>& claimed)
    {
        std::optional<std::int64_t> id;
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            const std::int64_t candidate = sqlite3_column_int64(m_stmt, 0);
            if (!claimed.count(candidate)) {
                id = candidate;
                break;
            }
        }
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            databaseFailed(m_h);
        return id;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            databaseFailed(m_h);
    }
    sqlite3* m_h;
    sqlite3_stmt* m_stmt = nullptr;
};

using IdMap = std::unordered_map<std::int64_t, std::int64_t>;

std::optional<std::int64_t> translate(const IdMap& map, std::optional<std::int64_t> id)
{
    if (!id)
        return std::nullopt;
    const auto it = map.find(*id);
    return it == map.end() ? std::nullopt : std::optional(it->second);
}

// Whether a query of the form SELECT EXISTS (...) says no.
bool isEmpty(sqlite3* h, const char* existsSql)
{
    Statement s(h, existsSql);
    return s.firstId().value_or(0) == 0;
}

// The statements, id maps and counts of one merge; applies one row at a time.
class RowApplier {
public:
    RowApplier(sqlite3* h, const std::unordered_map<std::string, std::string>& media, std::string now)
        : m_media(media), m_now(std::move(now)),
          findProduct(h, "SELECT id FROM products WHERE code = ? LIMIT 1"),
          insertProduct(h, "INSERT INTO products (code, name, description, capital_price, selling_price, "
                           "stock_quantity, image_path, category, is_active, created_at, updated_at) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
          updateProduct(h, "UPDATE products SET code = ?1, name = ?2, description = ?3, capital_price = ?4, "
                           "selling_price = ?5, stock_quantity = ?6, category = ?8, is_active = ?9, "
                           "created_at = ?10, updated_at = ?11, image_path = CASE WHEN ?7 IS NULL "
                           "THEN image_path ELSE ?7 END WHERE id = ?12"),
          findPartner(h, "SELECT id FROM partners WHERE LOWER(name) = LOWER(?) ORDER BY id"),
          insertPartner(h, "INSERT INTO partners (name, contact, notes, is_active) VALUES (?, ?, ?, ?)"),
          updatePartner(h, "UPDATE partners SET is_active = ?1, contact = CASE WHEN ?2 THEN ?3 ELSE contact END, "
                           "notes = CASE WHEN ?4 THEN ?5 ELSE notes END WHERE id = ?6"),
          insertLink(h, "INSERT OR IGNORE INTO partner_products (partner_id, product_id) VALUES (?, ?)"),
          findRule{{{h, "SELECT id FROM profit_sharing_rules WHERE partner_id = ?1 AND rule_scope = ?2 AND "
                        "target_id IS NULL AND category_name IS NULL ORDER BY id"},
                    {h, "SELECT id FROM profit_sharing_rules WHERE partner_id = ?1 AND rule_scope = ?2 AND "
                        "target_id = ?3 AND category_name IS NULL ORDER BY id"},
                    {h, "SELECT id FROM profit_sharing_rules WHERE partner_id = ?1 AND rule_scope = ?2 AND "
                        "target_id IS NULL AND category_name = ?4 ORDER BY id"},
                    {h, "SELECT id FROM profit_sharing_rules WHERE partner_id = ?1 AND rule_scope = ?2 AND "
                        "target_id = ?3 AND category_name = ?4 ORDER BY id"}}},
          insertRule(h, "INSERT INTO profit_sharing_rules (partner_id, rule_scope, target_id, category_name, "
                        "calculation_type, share_value, is_active) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          updateRule(h, "UPDATE profit_sharing_rules SET partner_id = ?1, rule_scope = ?2, target_id = ?3, "
                        "category_name = ?4, calculation_type = ?5, share_value = ?6, is_active = ?7 WHERE id = ?8"),
          findShift(h, "SELECT id FROM shifts WHERE cashier_name = ? AND opened_at = ? LIMIT 1"),
          insertShift(h, "INSERT INTO shifts (cashier_name, starting_cash, expected_cash, actual_cash, "
                         "cash_difference, status, opened_at, closed_at, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          findSale(h, "SELECT id FROM sales WHERE invoice_number = ? LIMIT 1"),
          insertSale(h, "INSERT INTO sales (invoice_number, shift_id, customer_name, priority_number, subtotal, "
                        "discount_amount, total_amount, total_cost, net_profit, payment_method, amount_tendered, "
                        "change_amount, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          insertLine(h, "INSERT INTO sale_items (sale_id, product_id, product_code, product_name, unit_capital, "
                        "unit_price, quantity, line_subtotal, line_cost, line_profit) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          insertLog(h, "INSERT INTO profit_sharing_logs (sale_item_id, partner_id, share_amount, "
                       "calculation_details, created_at) VALUES (?, ?, ?, ?, ?)"),
          m_productsWereEmpty(isEmpty(h, "SELECT EXISTS (SELECT 1 FROM products)")),
          m_salesWereEmpty(isEmpty(h, "SELECT EXISTS (SELECT 1 FROM sales)"))
    {
    }

    MergeImportResult result;

    void apply(Table t, const Val* r)
    {
        switch (t) {
        case Products: product(r); break;
        case Partners: partner(r); break;
        case PartnerProducts: link(r); break;
        case Rules: rule(r); break;
        case Shifts: shift(r); break;
        case Sales: sale(r); break;
        case SaleItems: line(r); break;
        case Logs: log(r); break;
        default: break;
        }
    }

private:
    void product(const Val* r)
    {
        // id, code, name, description, capital_price, selling_price, stock_quantity, image_path,
        // category, is_active, created_at, updated_at
        const auto id = intOf(r[0], Products, 0);
        const std::string code = keyTextOf(r[1], Products, 1);
        if (code.empty())
            return;
        const std::string* picture = nullptr;
        if (r[7].kind == Val::Str) {
            const auto it = m_media.find(r[7].s);
            if (it != m_media.end())
                picture = &it->second;
        }
        std::optional<std::int64_t> local;
        if (m_productsWereEmpty) {
            // Only this merge has added products: its own codes are all there is to match.
            const auto it = m_addedCodes.find(code);
            if (it != m_addedCodes.end())
                local = it->second;
        } else {
            findProduct.text(1, code);
            local = findProduct.firstId();
        }
        Statement& s = local ? updateProduct : insertProduct;
        s.text(1, code);
        s.copy(2, r[2], "Unnamed Product");
        s.copy(3, r[3]);
        s.real(4, realOf(r[4], Products, 4));
        s.real(5, realOf(r[5], Products, 5));
        s.integer(6, intOf(r[6], Products, 6).value_or(0));
        picture ? s.text(7, *picture) : s.null(7);
        s.copy(8, r[8], "General");
        s.integer(9, intOf(r[9], Products, 9).value_or(1));
        s.copy(10, r[10], m_now);
        s.copy(11, r[11], m_now);
        std::int64_t localId;
        if (local) {
            s.integer(12, *local);
            s.run();
            localId = *local;
            ++result.productsUpdated;
        } else {
            localId = s.insert();
            ++result.productsAdded;
            if (m_productsWereEmpty)
                m_addedCodes.emplace(code, localId);
        }
        if (id)
            m_products[*id] = localId;
    }

    void partner(const Val* r)
    {
        // id, name, contact, notes, is_active
        const auto id = intOf(r[0], Partners, 0);
        const std::string name = keyTextOf(r[1], Partners, 1);
        if (name.empty())
            return;
        findPartner.text(1, name);
        const auto local = findPartner.firstUnclaimedId(m_partnersMatched);
        const std::int64_t active = intOf(r[4], Partners, 4).value_or(1);
        std::int64_t localId;
        if (local) {
            auto nonBlank = [](const Val& v) {
                if (v.kind == Val::Str)
                    return QString::fromStdString(v.s).trimmed().size() > 0;
                return v.present();
            };
            updatePartner.integer(1, active);
            updatePartner.integer(2, nonBlank(r[2]) ? 1 : 0);
            updatePartner.copy(3, r[2]);
            updatePartner.integer(4, nonBlank(r[3]) ? 1 : 0);
            updatePartner.copy(5, r[3]);
            updatePartner.integer(6, *local);
            updatePartner.run();
            localId = *local;
            ++result.partnersUpdated;
        } else {
            insertPartner.text(1, name);
            insertPartner.copy(2, r[2]);
            insertPartner.copy(3, r[3]);
            insertPartner.integer(4, active);
            localId = insertPartner.insert();
            ++result.partnersAdded;
        }
        m_partnersMatched.insert(localId);
        if (id)
            m_partners[*id] = localId;
    }

    void link(const Val* r)
    {
        // id, partner_id, product_id
        const auto partner = translate(m_partners, intOf(r[1], PartnerProducts, 1));
        const auto product = translate(m_products, intOf(r[2], PartnerProducts, 2));
        if (!partner || !product)
            return;
        insertLink.integer(1, *partner);
        insertLink.integer(2, *product);
        insertLink.run();
    }

    void rule(const Val* r)
    {
        // id, partner_id, rule_scope, target_id, category_name, calculation_type, share_value, is_active
        const auto partner = translate(m_partners, intOf(r[1], Rules, 1));
        if (!partner)
            return;
        auto target = intOf(r[3], Rules, 3);
        const bool productScope = r[2].kind == Val::Str && r[2].s == "PRODUCT";
        if (productScope && target)
            target = translate(m_products, target);
        const bool hasCategory = r[4].present();
        const double share = realOf(r[6], Rules, 6);
        const std::int64_t active = intOf(r[7], Rules, 7).value_or(1);

        Statement& find = findRule[(target ? 1 : 0) + (hasCategory ? 2 : 0)];
        find.integer(1, *partner);
        find.copy(2, r[2], "ALL");
        if (target)
            find.integer(3, *target);
        if (hasCategory)
            find.copy(4, r[4]);
        const auto local = find.firstUnclaimedId(m_rulesMatched);

        Statement& s = local ? updateRule : insertRule;
        s.integer(1, *partner);
        s.copy(2, r[2], "ALL");
        s.optionalInteger(3, target);
        s.copy(4, r[4]);
        s.copy(5, r[5], "PERCENTAGE");
        s.real(6, share);
        s.integer(7, active);
        if (local) {
            s.integer(8, *local);
            s.run();
            m_rulesMatched.insert(*local);
            ++result.rulesUpdated;
        } else {
            m_rulesMatched.insert(s.insert());
            ++result.rulesAdded;
        }
    }

    void shift(const Val* r)
    {
        // id, cashier_name, starting_cash, expected_cash, actual_cash, cash_difference, status,
        // opened_at, closed_at, notes
        const auto id = intOf(r[0], Shifts, 0);
        findShift.copy(1, r[1], "Cashier");
        findShift.copy(2, r[7], m_now);
        std::int64_t localId;
        if (const auto local = findShift.firstId()) {
            localId = *local;
            ++result.shiftsMatched;
        } else {
            insertShift.copy(1, r[1], "Cashier");
            insertShift.real(2, realOf(r[2], Shifts, 2));
            insertShift.real(3, realOf(r[3], Shifts, 3));
            r[4].present() ? insertShift.real(4, realOf(r[4], Shifts, 4)) : insertShift.null(4);
            r[5].present() ? insertShift.real(5, realOf(r[5], Shifts, 5)) : insertShift.null(5);
            insertShift.copy(6, r[6], "CLOSED");
            insertShift.copy(7, r[7], m_now);
            insertShift.copy(8, r[8]);
            insertShift.copy(9, r[9]);
            localId = insertShift.insert();
            ++result.shiftsAdded;
        }
        if (id)
            m_shifts[*id] = localId;
    }

    void sale(const Val* r)
    {
        // id, invoice_number, shift_id, customer_name, priority_number, subtotal, discount_amount,
        // total_amount, total_cost, net_profit, payment_method, amount_tendered, change_amount,
        // status, created_at
        const auto id = intOf(r[0], Sales, 0);
        const std::string invoice = keyTextOf(r[1], Sales, 1);
        if (invoice.empty())
            return;
        bool exists;
        if (m_salesWereEmpty) {
            // Only this merge has added sales: its own invoices are all there is to match.
            exists = m_addedInvoices.count(invoice) != 0;
        } else {
            findSale.text(1, invoice);
            exists = findSale.firstId().has_value();
        }
        if (exists) {
            ++result.salesSkipped;
            return;
        }
        const auto shift = translate(m_shifts, intOf(r[2], Sales, 2));
        if (!shift)
            return;
        insertSale.text(1, invoice);
        insertSale.integer(2, *shift);
        insertSale.copy(3, r[3]);
        insertSale.optionalInteger(4, intOf(r[4], Sales, 4));
        for (int c = 5; c <= 9; ++c)
            insertSale.real(c, realOf(r[c], Sales, c));
        insertSale.copy(10, r[10], "CASH");
        insertSale.real(11, realOf(r[11], Sales, 11));
        insertSale.real(12, realOf(r[12], Sales, 12));
        insertSale.copy(13, r[13], "COMPLETED");
        insertSale.copy(14, r[14], m_now);
        const std::int64_t localId = insertSale.insert();
        ++result.salesAdded;
        if (m_salesWereEmpty)
            m_addedInvoices.insert(invoice);
        // Lines follow in "sale_items"; they attach to every sale inserted under this id.
        if (id)
            m_sales[*id].push_back(localId);
    }

    void line(const Val* r)
    {
        // id, sale_id, product_id, product_code, product_name, unit_capital, unit_price, quantity,
        // line_subtotal, line_cost, line_profit
        const auto saleId = intOf(r[1], SaleItems, 1);
        if (!saleId)
            return;
        const auto sales = m_sales.find(*saleId);
        if (sales == m_sales.end())
            return;
        const auto id = intOf(r[0], SaleItems, 0);
        const auto product = translate(m_products, intOf(r[2], SaleItems, 2));
        const double unitCapital = realOf(r[5], SaleItems, 5);
        const double unitPrice = realOf(r[6], SaleItems, 6);
        const std::int64_t quantity = intOf(r[7], SaleItems, 7).value_or(1);
        const double subtotal = realOf(r[8], SaleItems, 8);
        const double cost = realOf(r[9], SaleItems, 9);
        const double profit = realOf(r[10], SaleItems, 10);
        for (const std::int64_t localSale : sales->second) {
            insertLine.integer(1, localSale);
            insertLine.optionalInteger(2, product);
            insertLine.copy(3, r[3], "");
            insertLine.copy(4, r[4], "");
            insertLine.real(5, unitCapital);
            insertLine.real(6, unitPrice);
            insertLine.integer(7, quantity);
            insertLine.real(8, subtotal);
            insertLine.real(9, cost);
            insertLine.real(10, profit);
            const std::int64_t localId = insertLine.insert();
            if (id)
                m_lines[*id] = localId;
        }
    }

    void log(const Val* r)
    {
        // id, sale_item_id, partner_id, share_amount, calculation_details, created_at
        const auto line = translate(m_lines, intOf(r[1], Logs, 1));
        const auto partner = translate(m_partners, intOf(r[2], Logs, 2));
        if (!line || !partner)
            return;
        insertLog.integer(1, *line);
        insertLog.integer(2, *partner);
        insertLog.real(3, realOf(r[3], Logs, 3));
        insertLog.copy(4, r[4]);
        insertLog.copy(5, r[5], m_now);
        insertLog.run();
    }

    const std::unordered_map<std::string, std::string>& m_media;
    const std::string m_now;
    IdMap m_products, m_partners, m_shifts, m_lines;
    std::unordered_map<std::string, std::int64_t> m_addedCodes;
    std::unordered_set<std::string> m_addedInvoices;
    // Local partners and rules already matched or made by this merge: each stands for one
    // bundle row only, so two rules of one partner and scope that differ only in their
    // calculation stay two rules.
    std::unordered_set<std::int64_t> m_partnersMatched, m_rulesMatched;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> m_sales;

    Statement findProduct, insertProduct, updateProduct;
    Statement findPartner, insertPartner, updatePartner;
    Statement insertLink;
    std::array<Statement, 4> findRule;
    Statement insertRule, updateRule;
    Statement findShift, insertShift;
    Statement findSale, insertSale;
    Statement insertLine;
    Statement insertLog;
    // Whether the table held no row when the merge began (the whole merge is one transaction).
    const bool m_productsWereEmpty;
    const bool m_salesWereEmpty;
};

// Which tables are applied: a table waits until every table before it in the apply order is
// done, so a data.json with its keys in another order is read again (without holding rows).
struct PassPlan {
    bool applied[TableCount] = {};
    bool present[TableCount] = {};
    bool everythingSeen = false; // after the first pass: absent tables are known

    bool canApply(int t) const
    {
        if (applied[t])
            return false;
        for (int u = 0; u < t; ++u)
            if (!applied[u] && (!everythingSeen || present[u]))
                return false;
        return true;
    }
    bool done() const
    {
        for (bool a : applied)
            if (!a)
                return false;
        return true;
    }
};

using SettingsBlock = std::map<std::string, Val>;

// SAX events of data.json: the top object, its table arrays and their row objects. Anything
// else is skipped; a value of the wrong kind where a list or row is expected is refused.
class DataJsonHandler {
public:
    using json = nlohmann::json;

    DataJsonHandler(RowApplier& applier, PassPlan& plan, bool captureSettings,
                    std::optional<SettingsBlock>& store, std::optional<SettingsBlock>& payment)
        : m_applier(applier), m_plan(plan), m_capture(captureSettings), m_store(store), m_payment(payment)
    {
    }

    bool null() { return scalar(Val::Null); }
    bool boolean(bool v)
    {
        m_val.b = v;
        return scalar(Val::Bool);
    }
    bool number_integer(json::number_integer_t v)
    {
        m_val.i = v;
        return scalar(Val::Int);
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        if (v <= json::number_unsigned_t(std::numeric_limits<std::int64_t>::max())) {
            m_val.i = std::int64_t(v);
            return scalar(Val::Int);
        }
        m_val.d = double(v);
        return scalar(Val::Float);
    }
    bool number_float(json::number_float_t v, const json::string_t&)
    {
        m_val.d = v;
        return scalar(Val::Float);
    }
    bool string(json::string_t& v)
    {
        m_val.s.swap(v);
        return scalar(Val::Str);
    }
    bool binary(json::binary_t&) { return scalar(Val::Null); }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& k)
    {
        if (m_skip)
            return true;
        if (m_depth == 1) {
            m_top = Top::Unknown;
            for (int t = 0; t < TableCount; ++t)
                if (k == kTables[t].name) {
                    m_top = Top::Table;
                    m_table = Table(t);
                }
            if (k == kStoreSettingsKey)
                m_top = Top::Store;
            else if (k == kPaymentSettingsKey)
                m_top = Top::Payment;
        } else if (m_depth == 2 && m_settings) {
            m_settingsKey.swap(k);
        } else if (m_depth == 3) {
            m_column = -1;
            const BundleTable& layout = kTables[m_table];
            // Keys come in the written order: the one after the last is tried first.
            const std::size_t next = std::size_t(m_lastColumn + 1);
            if (next < layout.columnCount && k == layout.columns[next]) {
                m_column = int(next);
            } else {
                for (std::size_t c = 0; c < layout.columnCount; ++c)
                    if (k == layout.columns[c]) {
                        m_column = int(c);
                        break;
                    }
            }
            if (m_column >= 0)
                m_lastColumn = m_column;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        throw FormatError(BundleLimits::kDataUnreadableMessage);
    }

private:
    enum class Top { Unknown, Table, Store, Payment };

    bool scalar(Val::Kind kind)
    {
        if (m_skip)
            return true;
        switch (m_depth) {
        case 0:
            throw FormatError(BundleLimits::kDataNotObjectMessage);
        case 1:
            if (m_top == Top::Table) {
                if (kind != Val::Null)
                    notAList(m_table);
                // A null list is an empty one.
                m_plan.present[m_table] = true;
                if (m_plan.canApply(m_table))
                    m_plan.applied[m_table] = true;
            }
            return true;
        case 2:
            if (m_settings) {
                if (m_capture) {
                    Val& slot = (**m_settings)[m_settingsKey];
                    slot.kind = kind;
                    slot.b = m_val.b;
                    slot.i = m_val.i;
                    slot.d = m_val.d;
                    slot.s.swap(m_val.s);
                }
                return true;
            }
            rowNotAnObject(m_table);
        case 3:
            if (m_applying && m_column >= 0) {
                Val& slot = m_row[m_column];
                slot.kind = kind;
                slot.b = m_val.b;
                slot.i = m_val.i;
                slot.d = m_val.d;
                if (kind == Val::Str)
                    slot.s.swap(m_val.s);
            }
            return true;
        default:
            return true;
        }
    }

    bool open(bool object)
    {
        if (m_skip) {
            if (++m_skip + m_depth > BundleLimits::kMaxRowDepth)
                throw FormatError(BundleLimits::kDataTooDeepMessage);
            return true;
        }
        switch (m_depth) {
        case 0:
            if (!object)
                throw FormatError(BundleLimits::kDataNotObjectMessage);
            m_depth = 1;
            return true;
        case 1:
            if (m_top == Top::Table) {
                if (object)
                    notAList(m_table);
                m_plan.present[m_table] = true;
                m_applying = m_plan.canApply(m_table);
                m_depth = 2;
                return true;
            }
            if (object && (m_top == Top::Store || m_top == Top::Payment)) {
                std::optional<SettingsBlock>& block = m_top == Top::Store ? m_store : m_payment;
                if (m_capture)
                    block.emplace(); // the last block of a repeated key counts
                m_settings = &block;
                m_depth = 2;
                return true;
            }
            m_skip = 1;
            return true;
        case 2:
            if (m_settings) {
                m_skip = 1; // nested values inside a settings block mean nothing
                return true;
            }
            if (!object)
                rowNotAnObject(m_table);
            if (m_applying)
                for (Val& v : m_row)
                    v.kind = Val::Missing;
            m_lastColumn = -1;
            m_depth = 3;
            return true;
        default:
            // A list or object as a column's value.
            if (m_applying && m_column >= 0)
                notANumberOrText();
            m_skip = 1;
            return true;
        }
    }

    [[noreturn]] void notANumberOrText()
    {
        throw FormatError(BundleLimits::kInvalidPrefix
                          + QStringLiteral("\"%1\" in \"%2\" is not a single value.")
                                .arg(columnText(m_table, m_column), tableText(m_table)));
    }

    bool close()
    {
        if (m_skip) {
            --m_skip;
            return true;
        }
        switch (m_depth) {
        case 3:
            if (m_applying)
                m_applier.apply(m_table, m_row.data());
            m_depth = 2;
            return true;
        case 2:
            if (m_settings) {
                m_settings = nullptr;
            } else if (m_applying) {
                m_plan.applied[m_table] = true;
                m_applying = false;
            }
            m_depth = 1;
            return true;
        default:
            m_depth = 0;
            return true;
        }
    }

    RowApplier& m_applier;
    PassPlan& m_plan;
    const bool m_capture;
    std::optional<SettingsBlock>& m_store;
    std::optional<SettingsBlock>& m_payment;

    int m_depth = 0;
    int m_skip = 0;
    Top m_top = Top::Unknown;
    Table m_table = Products;
    bool m_applying = false;
    int m_column = -1;
    int m_lastColumn = -1;
    std::optional<SettingsBlock>* m_settings = nullptr;
    std::string m_settingsKey;
    Val m_val;
    std::array<Val, kMaxColumns> m_row;
};

// Pictures written under temporary names in the media folder; moved onto their own names just
// before the commit, deleted if the merge fails first.
class StagedMedia {
public:
    struct File {
        QString staged;
        QString target;
    };

    explicit StagedMedia(QString dir) : m_dir(std::move(dir)) {}
    ~StagedMedia()
    {
        for (const File& f : m_files)
            if (!f.staged.isEmpty())
                QFile::remove(f.staged);
    }

    // Stages every safe media entry; returns entry name -> final path.
    std::unordered_map<std::string, std::string> stage(BundleArchive& archive,
                                                       const std::function<void(qint64)>& onBytes)
    {
        std::unordered_map<std::string, std::string> map;
        const QString prefix = QString::fromLatin1(kMediaPrefix.data(), qsizetype(kMediaPrefix.size()));
        for (const BundleArchive::Entry& e : archive.entries()) {
            if (e.isDirectory || !e.name.startsWith(prefix))
                continue;
            const QString last = e.name.mid(e.name.lastIndexOf(QLatin1Char('/')) + 1);
            if (!DataBundleService::isSafeMediaFileName(last))
                continue;
            const QString target = m_dir + QLatin1Char('/') + last;
            // The name is plain, so this only guards against a surprise in path handling.
            if (QFileInfo(target).absolutePath() != m_dir || QDir::cleanPath(target) != target)
                continue;
            QTemporaryFile tmp(m_dir + QStringLiteral("/.incoming-XXXXXX"));
            tmp.setAutoRemove(false);
            if (!tmp.open())
                throw AppError(QStringLiteral("Cannot write in %1: %2").arg(m_dir, tmp.errorString()));
            m_files.push_back({tmp.fileName(), target});
            archive.readChunks(e, [&](const char* data, qint64 n) {
                if (tmp.write(data, n) != n)
                    throw AppError(QStringLiteral("Cannot write %1: %2").arg(target, tmp.errorString()));
                onBytes(n);
            });
            if (!tmp.flush())
                throw AppError(QStringLiteral("Cannot write %1: %2").arg(target, tmp.errorString()));
            tmp.close();
            map[e.name.toStdString()] = target.toStdString();
        }
        return map;
    }

    // Moves every staged picture onto its name (replacing the file there); returns how many.
    int commit()
    {
        int moved = 0;
        for (File& f : m_files) {
            std::error_code ec;
            std::filesystem::rename(std::filesystem::path(f.staged.toStdU16String()),
                                    std::filesystem::path(f.target.toStdU16String()), ec);
            if (ec)
                throw AppError(QStringLiteral("Cannot save the picture %1: %2")
                                   .arg(f.target, QString::fromStdString(ec.message())));
            f.staged.clear();
            ++moved;
        }
        return moved;
    }

private:
    QString m_dir;
    std::vector<File> m_files;
};

QString settingText(const SettingsBlock& block, const char* key, const QString& fallback)
{
    const auto it = block.find(key);
    return it != block.end() && it->second.kind == Val::Str ? QString::fromStdString(it->second.s) : fallback;
}

bool applySettings(const std::optional<SettingsBlock>& store, const std::optional<SettingsBlock>& payment,
                   const std::unordered_map<std::string, std::string>& media)
{
    bool applied = false;
    if (store) {
        const OrderedMap current = StoreSettingsService::loadSettings();
        auto currentText = [&](const char* key, const QString& fallback) {
            const QVariant v = current.value(QString::fromLatin1(key));
            return v.isNull() ? fallback : v.toString();
        };
        QString logo = currentText("logoPath", QString());
        if (const auto it = store->find("logoPath"); it != store->end() && it->second.kind == Val::Str
                                                      && !it->second.s.empty()) {
            if (const auto m = media.find(it->second.s); m != media.end())
                logo = QString::fromStdString(m->second);
        }
        std::optional<int> limit;
        if (const auto it = store->find("priorityResetLimit"); it != store->end()) {
            const Val& v = it->second;
            if (v.kind == Val::Int)
                limit = int(std::clamp<std::int64_t>(v.i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            else if (v.kind == Val::Float && std::isfinite(v.d))
                limit = int(std::clamp(std::trunc(v.d), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
        }
        StoreSettingsService::saveSettings(
            settingText(*store, "address", currentText("address", QString())), logo,
            settingText(*store, "phone", currentText("phone", QString())), limit,
            settingText(*store, "storeName", currentText("storeName", StoreSettingsService::kDefaultStoreName)),
            settingText(*store, "tagline", currentText("tagline", StoreSettingsService::kDefaultTagline)));
        applied = true;
    }
    if (payment) {
        PaymentSettingsService::saveSettings(
            settingText(*payment, "gcashName", QString()), settingText(*payment, "gcashNumber", QString()),
            settingText(*payment, "gcashQrData", QString()), settingText(*payment, "mayaName", QString()),
            settingText(*payment, "mayaNumber", QString()), settingText(*payment, "mayaQrData", QString()));
        applied = true;
    }
    return applied;
}

MergeImportResult mergeArchive(BundleArchive& archive, SqliteDatabase& db, const QString& mediaDir,
                               bool importSettings, const BundleProgress& progress)
{
    const BundleArchive::Entry* data = archive.find(QString::fromLatin1(kDataEntry.data(), qsizetype(kDataEntry.size())));
    if (!data)
        throw FormatError(BundleLimits::kMissingDataMessage);

    // Progress in bytes: the pictures, then data.json.
    qint64 mediaBytes = 0;
    for (const auto& e : archive.entries())
        if (e.name.startsWith(QLatin1String("media/")))
            mediaBytes += e.size;
    const qint64 total = mediaBytes + data->size;
    qint64 mediaDone = 0;
    // Called at the start and after every chunk read (a quarter megabyte at most).
    auto report = [&](qint64 done) {
        if (progress && !progress(done, total))
            throw StateError(BundleLimits::kCancelledMessage);
    };
    report(0);

    StagedMedia staged(mediaDir);
    const auto media = staged.stage(archive, [&](qint64 n) { report(mediaDone += n); });

    std::optional<SettingsBlock> store;
    std::optional<SettingsBlock> payment;
    MergeImportResult result = db.transaction([&] {
        RowApplier applier(db.handle(), media, toIsoLocal(tavrin::now()).toStdString());
        PassPlan plan;
        for (int pass = 0; !plan.done(); ++pass) {
            if (pass > TableCount)
                throw FormatError(BundleLimits::kDataUnreadableMessage);
            BundleArchive::EntryStream stream(archive, *data, [&](qint64 consumed) { report(mediaDone + consumed); });
            std::istream in(&stream);
            DataJsonHandler handler(applier, plan, pass == 0, store, payment);
            nlohmann::json::sax_parse(in, &handler);
            plan.everythingSeen = true;
            for (int t = 0; t < TableCount; ++t)
                if (!plan.present[t])
                    plan.applied[t] = true;
        }
        MergeImportResult r = applier.result;
        r.mediaImported = staged.commit();
        return r;
    });
    if (importSettings)
        result.settingsApplied = applySettings(store, payment, media);
    if (progress)
        progress(total, total);
    return result;
}

} // namespace

MergeImportResult DataBundleService::mergeImportBundle(const QByteArray& bytes, bool importSettings,
                                                       const BundleProgress& progress)
{
    auto archive = BundleArchive::fromBytes(bytes);
    return mergeArchive(*archive, db(), mediaDir(), importSettings, progress);
}

MergeImportResult DataBundleService::mergeImportBundleFile(const QString& path, bool importSettings,
                                                           const BundleProgress& progress)
{
    auto archive = BundleArchive::fromFile(path);
    return mergeArchive(*archive, db(), mediaDir(), importSettings, progress);
}

} // namespace tavrin
