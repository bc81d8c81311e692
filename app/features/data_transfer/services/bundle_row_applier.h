/*
 * Merges bundle rows into the local SQLite tables, one row per call to apply(), which passes it to
 * the handler for its table. Products, partners, rules, shifts and sales are first matched to a
 * local row by their own content, then inserted, updated or skipped. Bundle ids differ from local
 * ones, so handlers record which local id each became, and later rows translate their references
 * through those maps. A link, rule, sale, line or log whose required reference is unmapped is
 * dropped. Products and partners must therefore precede links and rules, and shifts, sales, lines
 * and logs must come in that order.
 */
#pragma once

// The rows of a bundle applied to the database: RowApplier matches each row against what the
// database holds and inserts or updates it. Used by the merge import only.
#include "bundle_merge_values.h"
#include "core/database/sqlite_database.h"
#include "core/format.h"
#include "core/platform/clock.h"

#include <unordered_set>

namespace tavrin::bundle_merge_detail {

// The statements, id maps and counts of one merge; applies one row at a time.
class RowApplier {
public:
    // Prepares every statement up front, so a missing table or column throws here, before a row is
    // written. The two emptiness flags are also read here, so construct the applier before the
    // merge adds anything. `media` is held by reference and must outlive the applier; its keys are
    // compared with a product row's image_path and its values are stored in that column. `now`
    // replaces missing timestamps.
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
          markReceived(h, "INSERT OR IGNORE INTO received_shifts (shift_id) VALUES (?)"),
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

    // Counts grow as rows are applied. Rows dropped for a blank key or an unmapped reference are
    // not counted, nor are links, sale lines and logs.
    MergeImportResult result;

    // `r` must hold one Val for each column of `t`, in the order listed at the top of that table's
    // handler, because handlers index it without a bounds check. A table with no case here is
    // ignored.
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
    // Matches on the trimmed code. A match is overwritten in full except for its picture: a
    // missing price or stock becomes 0 and a missing name "Unnamed Product", rather than keeping
    // the local value. Codes "A" and "A " under bundle ids 1 and 2 give one local product, added
    // and then updated, and both ids map to it.
    void product(const Val* r)
    {
        // id, code, name, description, capital_price, selling_price, stock_quantity, image_path,
        // category, is_active, created_at, updated_at
        const auto id = intOf(r[0], Products, 0);
        const std::string code = keyTextOf(r[1], Products, 1);
        if (code.empty())
            return;
        // Stays null unless the row's image_path is a key of `m_media`, so a path the map does not
        // know is never stored.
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
        // Both statements number parameters 1 to 11 alike, so one run of binds serves either; only
        // the update has a 12th, the row id. Keep the two SQL texts aligned when adding a column.
        Statement& s = local ? updateProduct : insertProduct;
        s.text(1, code);
        s.copy(2, r[2], "Unnamed Product");
        s.copy(3, r[3]);
        s.real(4, realOf(r[4], Products, 4));
        s.real(5, realOf(r[5], Products, 5));
        s.integer(6, intOf(r[6], Products, 6).value_or(0));
        // NULL means "no picture came along": the update's CASE then keeps the local image_path,
        // while an insert stores NULL.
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
            m_products.set(*id, localId);
    }

    // Matches by name regardless of letter case, lowest local id first, passing over partners
    // already taken in this merge. With one local "Ana", bundle rows "Ana" and "ana" update it and
    // add a second partner. An update leaves the local spelling of the name as it is.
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
            // Decides whether the bundle's contact or notes may replace the local text; a null or
            // all-blank value must not erase what is there.
            auto nonBlank = [](const Val& v) {
                if (v.kind == Val::Str)
                    return QString::fromStdString(v.s).trimmed().size() > 0;
                return v.present();
            };
            updatePartner.integer(1, active);
            // The active flag is overwritten even when the row lacks it, in which case it becomes
            // 1.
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
            m_partners.set(*id, localId);
    }

    // Both ends must have been mapped by earlier rows. OR IGNORE lets a pair that breaks a
    // uniqueness constraint pass without failing the merge.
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

    // Looks for a local rule with the same partner, scope, target and category, whatever its
    // calculation. If rules 8 and 9 both fit, the first such bundle row updates 8, the second 9,
    // and a third is inserted.
    void rule(const Val* r)
    {
        // id, partner_id, rule_scope, target_id, category_name, calculation_type, share_value, is_active
        const auto partner = translate(m_partners, intOf(r[1], Rules, 1));
        if (!partner)
            return;
        auto target = intOf(r[3], Rules, 3);
        // Only under the exact scope "PRODUCT" is the target a bundle product id to translate;
        // under any other scope the number is kept unchanged.
        const bool productScope = r[2].kind == Val::Str && r[2].s == "PRODUCT";
        if (productScope && target)
            target = translate(m_products, target);
        const bool hasCategory = r[4].present();
        const double share = realOf(r[6], Rules, 6);
        const std::int64_t active = intOf(r[7], Rules, 7).value_or(1);

        // In SQL "= NULL" matches nothing, so absent values need their own IS NULL query. A target
        // adds 1 and a category adds 2: a rule with only a category uses query 2, one with both
        // uses query 3.
        Statement& find = findRule[(target ? 1 : 0) + (hasCategory ? 2 : 0)];
        find.integer(1, *partner);
        find.copy(2, r[2], "ALL");
        if (target)
            find.integer(3, *target);
        if (hasCategory)
            find.copy(4, r[4]);
        const auto local = find.firstUnclaimedId(m_rulesMatched);

        // Parameters 1 to 7 mean the same in both statements; the update adds the row id as the
        // 8th.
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

    // A shift is the same one when cashier name and opening time are equal. A matched shift is
    // left untouched and only its id is recorded, so the sales can refer to it. The defaults used
    // in the search must equal those used in the insert, or a row lacking these values would not
    // find the shift it created earlier in the merge.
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
            // realOf would turn a missing amount into 0.0; binding NULL keeps "not counted" apart
            // from a count of zero. The cash difference below is treated alike.
            r[4].present() ? insertShift.real(4, realOf(r[4], Shifts, 4)) : insertShift.null(4);
            r[5].present() ? insertShift.real(5, realOf(r[5], Shifts, 5)) : insertShift.null(5);
            insertShift.copy(6, r[6], "CLOSED");
            insertShift.copy(7, r[7], m_now);
            insertShift.copy(8, r[8]);
            insertShift.copy(9, r[9]);
            localId = insertShift.insert();
            // Another device's shift, open there perhaps: never this device's drawer.
            markReceived.integer(1, localId);
            markReceived.run();
            ++result.shiftsAdded;
        }
        if (id)
            m_shifts.set(*id, localId);
    }

    // Adds a sale only if its invoice number is new; existing sales are never changed. A skipped
    // sale gets no entry in `m_sales`, so on its account no lines, and in turn no logs, are added
    // a second time.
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
        // Checked after the duplicate test, so a known invoice counts as skipped even if its shift
        // is unmapped, while a new one without a shift is dropped uncounted.
        if (!shift)
            return;
        insertSale.text(1, invoice);
        insertSale.integer(2, *shift);
        insertSale.copy(3, r[3]);
        insertSale.optionalInteger(4, intOf(r[4], Sales, 4));
        // The id column is 0 and is not inserted, so column c of the row is also parameter c of
        // the statement.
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
        if (id) {
            // The first sale under an id stays in `m_sales`; later ones go to the overflow list.
            // If bundle id 7 occurs with two new invoices that become 20 and 21, `m_sales` holds 7
            // to 20 and `m_moreSales` holds 7 to [21].
            if (m_sales.find(*id))
                m_moreSales[*id].push_back(localId);
            else
                m_sales.set(*id, localId);
        }
    }

    // Inserts the line once for each local sale made under its bundle sale id. Lines are not
    // compared with existing ones; what prevents repeats is that only sales added by this merge
    // are in `m_sales`.
    void line(const Val* r)
    {
        // id, sale_id, product_id, product_code, product_name, unit_capital, unit_price, quantity,
        // line_subtotal, line_cost, line_profit
        const auto saleId = intOf(r[1], SaleItems, 1);
        if (!saleId)
            return;
        const auto firstSale = m_sales.find(*saleId);
        if (!firstSale)
            return;
        const auto more = m_moreSales.find(*saleId);
        const auto id = intOf(r[0], SaleItems, 0);
        // An unmapped product does not drop the line: product_id becomes NULL, and the line still
        // carries its own product code and name.
        const auto product = translate(m_products, intOf(r[2], SaleItems, 2));
        const double unitCapital = realOf(r[5], SaleItems, 5);
        const double unitPrice = realOf(r[6], SaleItems, 6);
        const std::int64_t quantity = intOf(r[7], SaleItems, 7).value_or(1);
        const double subtotal = realOf(r[8], SaleItems, 8);
        const double cost = realOf(r[9], SaleItems, 9);
        const double profit = realOf(r[10], SaleItems, 10);
        const std::size_t extra = more == m_moreSales.end() ? 0 : more->second.size();
        // Pass 0 takes the first sale and pass n takes overflow entry n - 1, so `more` is
        // dereferenced only when it points at an entry. With sales 20 and [21], `extra` is 1 and
        // two lines are written.
        for (std::size_t n = 0; n <= extra; ++n) {
            const std::int64_t localSale = n == 0 ? *firstSale : more->second[n - 1];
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
            // When several copies are made, each replaces the previous mapping, so logs refer to
            // the last copy.
            if (id)
                m_lines.set(*id, localId);
        }
    }

    // Needs both the line and the partner. Logs of skipped sales end here, since their lines were
    // never mapped.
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
    // Bundle id to local id for each table, filled by the handlers as they go. Rows without an id
    // are still stored but cannot be referred to.
    IdMap m_products, m_partners, m_shifts, m_lines;
    // Filled and consulted only when the table began empty; it replaces a query per row.
    // `m_addedInvoices` does the same for sales.
    std::unordered_map<std::string, std::int64_t> m_addedCodes;
    std::unordered_set<std::string> m_addedInvoices;
    // Local partners and rules already matched or made by this merge: each stands for one
    // bundle row only, so two rules of one partner and scope that differ only in their
    // calculation stay two rules.
    std::unordered_set<std::int64_t> m_partnersMatched, m_rulesMatched;
    // The first local sale made under each bundle id, and any later ones (an id repeated).
    IdMap m_sales;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> m_moreSales;

    // Resetting a statement keeps its bindings, and texts are bound by pointer without a copy.
    // Each handler must therefore bind every parameter its SQL uses before each step, and the
    // strings must live until that step is done.
    Statement findProduct, insertProduct, updateProduct;
    Statement findPartner, insertPartner, updatePartner;
    Statement insertLink;
    // Indexed by which optional parts are present: 0 neither, 1 target, 2 category, 3 both. The
    // order must match the SQL list in the constructor.
    std::array<Statement, 4> findRule;
    Statement insertRule, updateRule;
    Statement findShift, insertShift, markReceived;
    Statement findSale, insertSale;
    Statement insertLine;
    Statement insertLog;
    // Whether the table held no row when the merge began (the whole merge is one transaction).
    const bool m_productsWereEmpty;
    const bool m_salesWereEmpty;
};

} // namespace tavrin::bundle_merge_detail
