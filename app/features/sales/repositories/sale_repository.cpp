/*
 * Records, reads, corrects and voids sales, keeping product stock, the shift's expected cash and
 * the activity log in step with them. Each write runs in one transaction, so a sale is not stored
 * without its stock and cash effects. Recording takes stock and adds cash; a correction puts the
 * old lines back before taking the new ones and books only the cash difference; voiding reverses
 * both and keeps the sale under a new status. Only the total of a cash sale counts towards
 * expected cash.
 */
#include "sale_repository.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace tavrin {

namespace {

const QString kInvoicePrefix = QStringLiteral("INV-");
const QString kDefaultCashier = QStringLiteral("Cashier");

// The placeholders are matched by position with saleValues in processSale, so a new column must go
// into the same place in both.
const QString kInsertSale = QStringLiteral(
    "INSERT INTO sales (id, invoice_number, shift_id, customer_name, priority_number, subtotal, discount_amount, "
    "total_amount, total_cost, net_profit, payment_method, amount_tendered, change_amount, status, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Has an id column, which processSale fills from the item's own optional id.
const QString kInsertItem = QStringLiteral(
    "INSERT INTO sale_items (id, sale_id, product_id, product_code, product_name, unit_capital, "
    "unit_price, quantity, line_subtotal, line_cost, line_profit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Leaves the id out, so lines written by a correction get fresh ids even when the given items
// carry old ones.
const QString kInsertNewItem = QStringLiteral(
    "INSERT INTO sale_items (sale_id, product_id, product_code, product_name, unit_capital, "
    "unit_price, quantity, line_subtotal, line_cost, line_profit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Stock is changed relative to the stored figure, not overwritten with one computed in memory, so
// the result does not depend on how recent the caller's product data is.
const QString kLowerStock =
    QStringLiteral("UPDATE products SET stock_quantity = stock_quantity - ? WHERE id = ?");
const QString kRaiseStock =
    QStringLiteral("UPDATE products SET stock_quantity = stock_quantity + ? WHERE id = ?");
// Takes a signed amount, so a correction can lower the expected cash as well as raise it.
const QString kAddExpectedCash =
    QStringLiteral("UPDATE shifts SET expected_cash = expected_cash + ? WHERE id = ?");
// A cash sale's rise of the expected cash doubles as the check that its shift is open.
const QString kAddExpectedCashWhileOpen = QStringLiteral(
    "UPDATE shifts SET expected_cash = expected_cash + ? WHERE id = ? AND status = 'OPEN'");
const QString kShiftIsOpen = QStringLiteral("SELECT 1 FROM shifts WHERE id = ? AND status = 'OPEN'");
const QString kSubtractExpectedCash =
    QStringLiteral("UPDATE shifts SET expected_cash = expected_cash - ? WHERE id = ?");
const QString kSelectItems = QStringLiteral("SELECT * FROM sale_items WHERE sale_id = ?");

// Ignores case, so "cash" and "CASH" are the same; any other text, empty included, is not cash.
// Sales, corrections and voids all use this test, which keeps what is added and what is later
// taken back consistent.
bool isCash(const QString& method)
{
    return method.toUpper() == PaymentMethod::kCash;
}

// Trimmed; empty or missing becomes none.
QVariant customerValue(const std::optional<QString>& name)
{
    if (!name)
        return {};
    const QString trimmed = name->trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

// A missing number becomes an empty QVariant, the form in which these statements are given a NULL.
QVariant optionalValue(const std::optional<qint64>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QList<SaleItem> readItems(SqliteDatabase& db, qint64 saleId)
{
    const Rows rows = db.query(kSelectItems, {saleId});
    QList<SaleItem> items;
    items.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        items.append(SaleItem::fromMap(row));
    return items;
}

// Lines without a product id are skipped, just as they are when stock is taken, so both directions
// stay balanced. The lines must be the stored ones, read before they are deleted or replaced.
void restoreStock(SqliteDatabase& db, const QList<SaleItem>& lines)
{
    for (const SaleItem& line : lines)
        if (line.productId)
            db.execute(kRaiseStock, {line.quantity, *line.productId});
}

// What the activity log keeps of a sale: its amounts and lines.
QJsonObject saleAmounts(const QVariant& customer, const QString& method, double subtotal, double discount,
                        double total, const QList<SaleItem>& lines)
{
    QJsonArray items;
    for (const SaleItem& line : lines)
        items.append(QJsonObject{{QStringLiteral("code"), line.productCode},
                                 {QStringLiteral("name"), line.productName},
                                 {QStringLiteral("quantity"), line.quantity},
                                 {QStringLiteral("unit_price"), line.unitPrice},
                                 {QStringLiteral("line_subtotal"), line.lineSubtotal}});
    // A missing customer is an empty QVariant and becomes JSON null, so the key is present in
    // every entry.
    return {{QStringLiteral("customer"), QJsonValue::fromVariant(customer)},
            {QStringLiteral("payment_method"), method},
            {QStringLiteral("subtotal"), subtotal},
            {QStringLiteral("discount"), discount},
            {QStringLiteral("total"), total},
            {QStringLiteral("lines"), items}};
}

// The row must come from a SELECT that names these five columns, so the queries in updateSale and
// voidSale have to keep them.
QJsonObject storedAmounts(const Row& stored, const QList<SaleItem>& lines)
{
    return saleAmounts(stored.value(QStringLiteral("customer_name")),
                       stored.value(QStringLiteral("payment_method")).toString(),
                       stored.value(QStringLiteral("subtotal")).toDouble(),
                       stored.value(QStringLiteral("discount_amount")).toDouble(),
                       stored.value(QStringLiteral("total_amount")).toDouble(), lines);
}

// The date is the application's own, never typed by a user; it is bound all the same.
QString invoiceNumberFor(SqliteDatabase& db, const QDate& day)
{
    const QString prefix = kInvoicePrefix + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-");
    // Follows the day's most recently inserted sale (highest id), not its highest number. The
    // day's numbers are a range of the unique index (every text starting with the prefix lies
    // between it and the prefix with its last '-' raised to '.'), so no sale row is read but
    // the one found.
    const QString upper = prefix.left(prefix.size() - 1) + QStringLiteral(".");
    std::optional<QString> last;
    db.read(SaleRepository::kLastInvoiceOfDaySql, {prefix, upper}, [&](Cursor& c) {
        if (c.next())
            last = c.text(0);
    });
    if (!last)
        return prefix + QStringLiteral("0001");
    // "INV-20250102-0007" splits into "INV", "20250102" and "0007"; the third part gives 7 and the
    // next number ends in "0008".
    const QStringList parts = last->split(u'-');
    if (parts.size() < 3)
        return prefix + QStringLiteral("0001");
    bool ok = false;
    qint64 sequence = parts.at(2).toLongLong(&ok);
    if (!ok)
        sequence = 0;
    // Four digits is the least width, not a limit: after 9999 comes 10000.
    return prefix + QStringLiteral("%1").arg(sequence + 1, 4, 10, QLatin1Char('0'));
}

} // namespace

SaleRepository::SaleRepository() = default;
SaleRepository::SaleRepository(SqliteDatabase& db) : m_db(&db) {}

// A repository built without a database asks the helper again on each call. One built with a
// reference keeps only a pointer, so that database must outlive it.
SqliteDatabase& SaleRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

// Reserves nothing: called twice on the same day with no sale stored in between, it gives the same
// number. processSale works out its own number when the sale is made.
QString SaleRepository::generateInvoiceNumber()
{
    return invoiceNumberFor(db(), tavrin::now().date());
}

// Computes the amounts from the lines' own subtotals and costs, then stores the sale, its lines,
// the lowered stock and the cash effect together. Returns the new sale's id, or throws StateError
// when the shift is not open.
qint64 SaleRepository::processSale(const std::optional<QString>& customerName, const QList<SaleItem>& items,
                                   const QString& paymentMethod, std::optional<qint64> priorityNumber,
                                   qint64 shiftId, double amountTendered, double discountAmount)
{
    double subtotal = 0.0;
    double totalCost = 0.0;
    for (const SaleItem& item : items) {
        subtotal += item.lineSubtotal;
        totalCost += item.lineCost;
    }
    // A discount larger than the subtotal gives a total of 0, not a negative one: 500 less 600 is
    // 0.
    const double totalAmount = std::max(0.0, subtotal - discountAmount);
    // 1000 tendered for 850 gives 150 back; an amount below the total gives 0, not negative
    // change.
    const double changeAmount = amountTendered >= totalAmount ? amountTendered - totalAmount : 0.0;

    // One moment for the invoice date and the sale time, so a sale at midnight cannot straddle days.
    const QDateTime at = tavrin::now();
    SqliteDatabase& d = db();
    Sale sale;
    sale.invoiceNumber = invoiceNumberFor(d, at.date());
    sale.shiftId = shiftId;
    const QVariant customer = customerValue(customerName);
    if (!customer.isNull())
        sale.customerName = customer.toString();
    sale.priorityNumber = priorityNumber;
    sale.subtotal = subtotal;
    sale.discountAmount = discountAmount;
    sale.totalAmount = totalAmount;
    sale.totalCost = totalCost;
    // Profit is taken after the discount: subtotal 500, discount 50 and cost 380 leave 70. It goes
    // below zero when the discount exceeds the margin.
    sale.netProfit = totalAmount - totalCost;
    sale.paymentMethod = paymentMethod;
    sale.amountTendered = amountTendered;
    sale.changeAmount = changeAmount;
    sale.status = SaleStatus::kCompleted;
    sale.createdAt = at;

    // The columns of the sale's toMap, in its order, with a statement written once.
    const QVariantList saleValues{QVariant(), sale.invoiceNumber, sale.shiftId, customer,
                                  optionalValue(sale.priorityNumber), sale.subtotal, sale.discountAmount,
                                  sale.totalAmount, sale.totalCost, sale.netProfit, sale.paymentMethod,
                                  sale.amountTendered, sale.changeAmount, sale.status, toIsoLocal(sale.createdAt)};
    return d.transaction([&] {
        d.execute(kInsertSale, saleValues);
        // Must be read before the lines are inserted, because each further insert changes the last
        // row id. The sale goes in first since its lines need this id.
        const qint64 saleId = d.lastInsertRowId();
        for (const SaleItem& item : items) {
            d.execute(kInsertItem,
                      {optionalValue(item.id), saleId, optionalValue(item.productId), item.productCode,
                       item.productName, item.unitCapital, item.unitPrice, item.quantity, item.lineSubtotal,
                       item.lineCost, item.lineProfit});
            if (item.productId)
                d.execute(kLowerStock, {item.quantity, *item.productId});
        }
        // After a shift is closed its count is final: a sale must never change it.
        const bool open = isCash(paymentMethod)
            ? d.execute(kAddExpectedCashWhileOpen, {totalAmount, shiftId}) == 1
            : !d.scalar(kShiftIsOpen, {shiftId}).isNull();
        // For cash, the update itself gives the answer: one changed row means the shift is open,
        // none means it is closed or does not exist. Other methods change no cash and need the
        // separate query. The sale and stock writes above have already run, so the throw has to
        // leave the transaction for them to be undone.
        if (!open)
            throw StateError(kShiftClosedError);
        return saleId;
    });
}

std::optional<Sale> SaleRepository::getSaleById(qint64 id)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex()); // header and lines from the same moment
    const auto row = d.queryOne(QStringLiteral("SELECT * FROM sales WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return Sale::fromMap(*row, readItems(d, id));
}

std::optional<SaleWithShiftInfo> SaleRepository::getSaleWithShiftInfo(qint64 id)
{
    SqliteDatabase& d = db();
    // Covers both queries, so a correction cannot come between them and pair an old header with
    // new lines.
    std::lock_guard lock(d.mutex());
    // An inner join, so a sale whose shift row is missing is not found at all. Only the cashier
    // name is taken from the shift, which keeps the columns read by Sale::fromMap those of the
    // sale.
    const auto row = d.queryOne(QStringLiteral("SELECT s.*, sh.cashier_name FROM sales s "
                                               "JOIN shifts sh ON s.shift_id = sh.id WHERE s.id = ?"),
                                {id});
    if (!row)
        return std::nullopt;
    const QVariant cashier = row->value(QStringLiteral("cashier_name"));
    return SaleWithShiftInfo{Sale::fromMap(*row, readItems(d, id)),
                             cashier.isNull() ? kDefaultCashier : cashier.toString()};
}

// Replaces the lines and amounts of a completed sale and moves stock and expected cash by the
// difference. A missing sale, one that is not completed or an empty list of lines throws AppError.
void SaleRepository::updateSale(const std::optional<QString>& customerName, const QList<SaleItem>& items,
                                const QString& paymentMethod, std::optional<qint64> priorityNumber,
                                qint64 saleId, double discountAmount)
{
    // Checked before the transaction begins, so an empty correction touches nothing.
    if (items.isEmpty())
        throw AppError(SaleRepository::kSaleNeedsItemError);

    SqliteDatabase& d = db();
    d.transaction([&] {
        const auto stored = d.queryOne(
            QStringLiteral("SELECT status, payment_method, total_amount, amount_tendered, shift_id, invoice_number, "
                           "customer_name, subtotal, discount_amount FROM sales WHERE id = ?"),
            {saleId});
        if (!stored)
            throw AppError(SaleRepository::kSaleNotFoundError);
        if (stored->value(QStringLiteral("status")).toString() != SaleStatus::kCompleted)
            throw AppError(SaleRepository::kOnlyCompletedEditableError);

        // Old quantities go back before the new ones are taken.
        const QList<SaleItem> before = readItems(d, saleId);
        // If 3 pieces were sold and 10 remain, correcting the line to 5 first raises the stock to
        // 13 and then lowers it to 8. Lines that were removed or switched to another product come
        // out right the same way, without comparing old and new.
        restoreStock(d, before);
        d.execute(QStringLiteral("DELETE FROM sale_items WHERE sale_id = ?"), {saleId});

        double subtotal = 0.0;
        double totalCost = 0.0;
        for (const SaleItem& item : items) {
            d.execute(kInsertNewItem,
                      {saleId, optionalValue(item.productId), item.productCode, item.productName,
                       item.unitCapital, item.unitPrice, item.quantity, item.lineSubtotal, item.lineCost,
                       item.lineProfit});
            if (item.productId)
                d.execute(kLowerStock, {item.quantity, *item.productId});
            subtotal += item.lineSubtotal;
            totalCost += item.lineCost;
        }
        const double totalAmount = std::max(0.0, subtotal - discountAmount);
        // A cash sale keeps the amount once tendered unless the new total is higher. With 1000
        // stored, a total of 900 leaves 1000 and gives 100 change, while a total of 1200 raises it
        // to 1200 with no change. Other methods count as paid exactly.
        const double storedTendered = stored->value(QStringLiteral("amount_tendered")).toDouble();
        const double amountTendered =
            isCash(paymentMethod) ? std::max(totalAmount, storedTendered) : totalAmount;
        const double changeAmount = amountTendered - totalAmount;

        // A method other than cash counts as 0 on either side, so one difference covers every
        // case: cash 850 corrected to cash 900 adds 50, cash 850 switched to GCASH subtracts 850,
        // and a switch to cash adds the whole new total.
        const double oldCash = isCash(stored->value(QStringLiteral("payment_method")).toString())
                                   ? stored->value(QStringLiteral("total_amount")).toDouble()
                                   : 0.0;
        const double newCash = isCash(paymentMethod) ? totalAmount : 0.0;
        if (newCash != oldCash)
            d.execute(kAddExpectedCash, {newCash - oldCash, stored->value(QStringLiteral("shift_id"))});

        // Invoice number, shift, status and creation time are not in the list, so a corrected sale
        // keeps its identity and its place in the reports.
        d.execute(QStringLiteral("UPDATE sales SET customer_name = ?, priority_number = ?, subtotal = ?, "
                                 "discount_amount = ?, total_amount = ?, total_cost = ?, net_profit = ?, "
                                 "payment_method = ?, amount_tendered = ?, change_amount = ? WHERE id = ?"),
                  {customerValue(customerName), optionalValue(priorityNumber), subtotal, discountAmount,
                   totalAmount, totalCost, totalAmount - totalCost, paymentMethod, amountTendered,
                   changeAmount, saleId});
        // Appended inside the transaction, through the same database, so that the log entry
        // belongs to the correction it describes. The "before" part uses the row and lines read
        // before anything was replaced.
        AuditLog::append(d, AuditAction::kSaleCorrected, stored->value(QStringLiteral("invoice_number")).toString(),
                         {{QStringLiteral("before"), storedAmounts(*stored, before)},
                          {QStringLiteral("after"), saleAmounts(customerValue(customerName), paymentMethod, subtotal,
                                                                discountAmount, totalAmount, items)}});
    });
}

// Unlike updateSale, a missing or already voided sale returns quietly. That check also makes a
// repeated call harmless: stock and cash are given back once.
void SaleRepository::voidSale(qint64 saleId)
{
    SqliteDatabase& d = db();
    d.transaction([&] {
        const auto stored = d.queryOne(
            QStringLiteral("SELECT status, payment_method, total_amount, shift_id, invoice_number, customer_name, "
                           "subtotal, discount_amount FROM sales WHERE id = ?"),
            {saleId});
        if (!stored || stored->value(QStringLiteral("status")).toString() != SaleStatus::kCompleted)
            return;
        // The lines are read for the stock and the log but not deleted, so a voided sale can still
        // be shown in full.
        const QList<SaleItem> lines = readItems(d, saleId);
        restoreStock(d, lines);
        // Takes back the stored total, which already includes earlier corrections, and not the
        // amount tendered.
        if (isCash(stored->value(QStringLiteral("payment_method")).toString()))
            d.execute(kSubtractExpectedCash,
                      {stored->value(QStringLiteral("total_amount")), stored->value(QStringLiteral("shift_id"))});
        d.execute(QStringLiteral("UPDATE sales SET status = ? WHERE id = ?"), {SaleStatus::kVoided, saleId});
        QJsonObject before = storedAmounts(*stored, lines);
        // storedAmounts carries no status, so it is added here to let the entry show the step from
        // completed to voided.
        before.insert(QStringLiteral("status"), SaleStatus::kCompleted);
        AuditLog::append(d, AuditAction::kSaleVoided, stored->value(QStringLiteral("invoice_number")).toString(),
                         {{QStringLiteral("before"), before},
                          {QStringLiteral("after"), QJsonObject{{QStringLiteral("status"), SaleStatus::kVoided}}}});
    });
}

} // namespace tavrin
