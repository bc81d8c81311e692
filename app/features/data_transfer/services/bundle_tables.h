/*
 * Fixes at compile time which tables and columns a bundle carries, so that code can loop over the
 * data instead of naming each table. Each column list is a constant array; spec() pairs it with a
 * table name and its length, and kTables gathers the results. The Table enumerators are the
 * indexes into kTables, so the two lists must keep the same order. The remaining constants name
 * the archive entries and the settings blocks.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tavrin::bundle {

// The tables of data.json: key (also the table name), and the columns each row carries, in
// the order written. The order of kTables is both the order of data.json and the order in
// which a merge applies them.
struct TableSpec {
    std::string_view name;
    // Points at one of the static arrays below, so it stays valid in any copy of the struct.
    const std::string_view* columns;
    std::size_t columnCount;
};

inline constexpr std::string_view kProductColumns[] = {
    "id", "code", "name", "description", "capital_price", "selling_price", "stock_quantity",
    "image_path", "category", "is_active", "created_at", "updated_at"};
inline constexpr std::string_view kPartnerColumns[] = {"id", "name", "contact", "notes", "is_active"};
inline constexpr std::string_view kPartnerProductColumns[] = {"id", "partner_id", "product_id"};
inline constexpr std::string_view kRuleColumns[] = {
    "id", "partner_id", "rule_scope", "target_id", "category_name", "calculation_type", "share_value",
    "is_active"};
inline constexpr std::string_view kShiftColumns[] = {
    "id", "cashier_name", "starting_cash", "expected_cash", "actual_cash", "cash_difference", "status",
    "opened_at", "closed_at", "notes"};
inline constexpr std::string_view kSaleColumns[] = {
    "id", "invoice_number", "shift_id", "customer_name", "priority_number", "subtotal", "discount_amount",
    "total_amount", "total_cost", "net_profit", "payment_method", "amount_tendered", "change_amount",
    "status", "created_at"};
inline constexpr std::string_view kSaleItemColumns[] = {
    "id", "sale_id", "product_id", "product_code", "product_name", "unit_capital", "unit_price",
    "quantity", "line_subtotal", "line_cost", "line_profit"};
inline constexpr std::string_view kLogColumns[] = {
    "id", "sale_item_id", "partner_id", "share_amount", "calculation_details", "created_at"};

// TableCount comes last and so equals the number of tables, 8; it sizes kTables and the export's
// row counts. Tables from Shifts onwards are history, so a new catalogue table belongs before
// Shifts.
enum Table { Products, Partners, PartnerProducts, Rules, Shifts, Sales, SaleItems, Logs, TableCount };

// Deduces N from the array itself, so columnCount follows when a column is added:
// kPartnerProductColumns gives 3.
template <std::size_t N>
constexpr TableSpec spec(std::string_view name, const std::string_view (&columns)[N])
{
    return {name, columns, N};
}

// Adding an enumerator without a row here still compiles and leaves a last entry with an empty
// name, so change both together.
inline constexpr std::array<TableSpec, TableCount> kTables = {
    spec("products", kProductColumns),
    spec("partners", kPartnerColumns),
    spec("partner_products", kPartnerProductColumns),
    spec("profit_sharing_rules", kRuleColumns),
    spec("shifts", kShiftColumns),
    spec("sales", kSaleColumns),
    spec("sale_items", kSaleItemColumns),
    spec("profit_sharing_logs", kLogColumns),
};

// The first table of the history (left empty by a catalogue-only export).
inline constexpr int kFirstHistoryTable = Shifts;

inline constexpr std::string_view kStoreSettingsKey = "storeSettings";
inline constexpr std::string_view kPaymentSettingsKey = "paymentSettings";
inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kDataEntry = "data.json";
inline constexpr std::string_view kMediaPrefix = "media/";

} // namespace tavrin::bundle
