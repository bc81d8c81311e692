// Spreadsheets against their floors, in the same rounds:
//   import 100,000 catalogue rows from CSV (read, checked, written in one transaction) against a
//     bare prepared INSERT of the same rows from memory in one transaction;
//   a year's period report as an xlsx workbook against libxlsxwriter alone writing the same
//     cells (same sheets, formats, widths, frozen rows) from memory.
// Run: build/bench/spreadsheet_bench (--rounds=N, default 5; the shop is generated first).
#include "core/database/database_helper.h"
#include "core/format.h"
#include "features/reports/repositories/report_repository.h"
#include "features/shifts/repositories/transaction_rows.h"
#include "features/spreadsheets/services/catalog_import_service.h"
#include "features/spreadsheets/services/spreadsheet_export_service.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"
#include "support/shop_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

using namespace tavrin;
using namespace tavrin::bench;

namespace {

// Sets both the number of rows generated and the count the import must report as added, so the
// floor, the import and the check in importPair stay in step.
constexpr int kImportRows = 100000;

// Accepts SQLITE_ROW and SQLITE_DONE as well as SQLITE_OK because sqlite3_step reports success
// with those two. sqlite3_errmsg describes the latest call on the connection, so check has to run
// directly after the call it judges, before another one replaces the message.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// One product as plain values, already in the form the floor binds: names carry no CSV quotes and
// numbers are not text.
struct CatalogRow {
    std::string code, name, category;
    double cost, price;
    qint64 stock;
};

// The CSV a shop would bring (Windows line ends, a byte-order mark, some quoted names) and the
// same rows in memory for the floor.
std::vector<CatalogRow> writeCatalogCsv(const QString& path)
{
    std::vector<CatalogRow> rows;
    rows.reserve(kImportRows);
    // The literal is split after the byte-order mark because a hex escape takes every hex digit
    // that follows: joined up, the C of "Code" would be read as part of \xBF.
    QByteArray text("\xEF\xBB\xBF" "Code,Name,Category,Capital,Price,Stock\r\n");
    for (int i = 0; i < kImportRows; ++i) {
        // Codes run from IMP-100000 to IMP-199999, all distinct and of equal length, so no row
        // repeats another. Costs and prices are quarters: i = 499 gives 124.75 and 130.25, which a
        // double holds exactly.
        CatalogRow r{"IMP-" + std::to_string(100000 + i),
                     (i % 7 == 0 ? "Snack, salted " : "Product ") + std::to_string(i),
                     "Category " + std::to_string(i % 40),
                     double(i % 500) / 4.0,
                     double(i % 500) / 4.0 + 5.5,
                     qint64(i % 300)};
        text += QByteArray::fromStdString(r.code) + ',';
        // Every seventh name contains a comma ("Snack, salted 7"), so it must be quoted or it
        // would split into two fields. Only the file gets the quotes; r.name keeps the bare value
        // for the floor.
        text += (i % 7 == 0 ? "\"" + QByteArray::fromStdString(r.name) + "\"" : QByteArray::fromStdString(r.name)) + ',';
        text += QByteArray::fromStdString(r.category) + ',';
        // QByteArray::number writes six significant digits by default. The largest price, 130.25,
        // needs five, so the file and the rows in memory hold the same amounts.
        text += QByteArray::number(r.cost) + ',' + QByteArray::number(r.price) + ',' + QByteArray::number(r.stock) + "\r\n";
        // The row is moved only after its text has been appended, since a moved-from row can no
        // longer be relied on to hold its strings.
        rows.push_back(std::move(r));
    }
    QFile f(path);
    // A short write counts as failure too. The file closes when f goes out of scope, which flushes
    // it before importPair has it read.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw std::runtime_error("cannot write the CSV");
    return rows;
}

// Times the catalogue import against a prepared INSERT in a database file of its own, apart from
// the shop's. The CSV and the rows in memory are made once, before the rounds, so generating them
// counts for neither side.
void importPair(int rounds)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString csv = QDir(dir).filePath(QStringLiteral("tavrin-import-bench.csv"));
    const std::vector<CatalogRow> rows = writeCatalogCsv(csv);
    const auto store = DatabaseHelper::openAt(QDir(dir).filePath(QStringLiteral("tavrin-import-bench.db")));
    SqliteDatabase& db = *store;
    sqlite3* h = db.handle();
    // Both sides insert the same codes, so the table has to be emptied between them for each to
    // start from nothing and for the import to count every row as added.
    const auto empty = [&db] { db.execute(QStringLiteral("DELETE FROM products")); };
    const auto floor = [&] {
        // Taken once per run and bound for both created_at and updated_at (?7 appears twice in the
        // statement), so formatting the time costs the floor one call and not one per row.
        const QByteArray stamp = toIsoLocal(QDateTime::currentDateTime()).toUtf8();
        // The floor goes straight to the SQLite handle, so it holds the database's mutex itself
        // for the whole transaction.
        std::lock_guard lock(db.mutex());
        // IMMEDIATE takes the write lock at the start, so a competing writer would show up here
        // and not halfway through the inserts.
        check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO products (code, name, description, capital_price, selling_price, "
                                 "stock_quantity, image_path, category, is_active, created_at, updated_at) "
                                 "VALUES (?1, ?2, NULL, ?3, ?4, ?5, NULL, ?6, 1, ?7, ?7)",
                                 -1, &s, nullptr),
              h);
        for (const CatalogRow& r : rows) {
            // SQLITE_STATIC makes SQLite keep the pointer without copying the text. That holds
            // because rows and stamp outlive the statement and are not changed while it runs.
            sqlite3_bind_text(s, 1, r.code.data(), int(r.code.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, r.name.data(), int(r.name.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 3, r.cost);
            sqlite3_bind_double(s, 4, r.price);
            sqlite3_bind_int64(s, 5, r.stock);
            sqlite3_bind_text(s, 6, r.category.data(), int(r.category.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 7, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
            check(sqlite3_step(s), h);
            // A stepped statement must be reset before it can be bound again; the statement itself
            // is compiled only once for all the rows.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    };
    // Covers the whole path from file to table: preview reads the CSV and apply writes what it
    // found. The count check stops the run if rows were skipped or taken as something other than
    // additions, as the ratio would then compare unequal work.
    const auto op = [&] {
        CatalogImportService service(db);
        const ImportResult r = service.apply(service.preview(csv));
        if (r.added != kImportRows)
            throw std::runtime_error("the import did not add every row");
    };
    pairedRounds("import 100,000 catalogue rows (CSV)", 2.0, rounds, empty, floor, op);
    // What a preview of the file holds while the user looks at it: a byte a row and a point to
    // read again from every 256 rows, not the rows.
    const ImportPreview preview = CatalogImportService(db).preview(csv);
    // The divisor is at least 1, so an empty preview prints a figure and does not divide by zero.
    std::printf("preview of %lld rows holds %lld bytes (%.2f a row) besides its headers\n",
                static_cast<long long>(preview.rowCount()), static_cast<long long>(preview.heldBytes()),
                double(preview.heldBytes()) / double(std::max<qint64>(1, preview.rowCount())));
    QFile::remove(csv);
}

// ---- a year's report as xlsx ----

struct XCell {
    // The kind decides which member counts: text for Text, number for Number and Money, dt for
    // DateTime and Date. It also picks the cell format in writeBare.
    enum Kind { Text, Number, Money, DateTime, Date };
    XCell(Kind k, std::string t = {}, double n = 0) : kind(k), text(std::move(t)), number(n) {}
    Kind kind;
    std::string text;
    double number = 0;
    lxw_datetime dt{};
};
// One worksheet in memory. Headers, widths and the cells of each row are matched by position, so a
// column added to one has to be added to the others.
struct XSheet {
    std::string name;
    std::vector<std::string> headers;
    std::vector<double> widths;
    std::vector<std::vector<XCell>> rows;
};

lxw_datetime toLxw(const QDateTime& t)
{
    // libxlsxwriter takes seconds as a double, so milliseconds go in as a fraction: 12 s and 250
    // ms become 12.25.
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
            t.time().second() + t.time().msec() / 1000.0};
}

// The report's cells read once into memory with the export's own statements' results.
std::vector<XSheet> reportCells(SqliteDatabase& db, const QDate& from, const QDate& to)
{
    // The three queries share these two bounds, so the sheets cover the same period.
    const QVariantList range{TransactionRows::startBound(from.startOfDay()), TransactionRows::endBound(to.startOfDay())};
    std::vector<XSheet> sheets;
    const auto money = [](double v) { return XCell{XCell::Money, {}, v}; };
    {
        XSheet s{"Transactions", {"Date", "Invoice", "Cashier", "Customer", "Payment", "Status", "Total", "Cost", "Profit"},
                 {18, 22, 16, 18, 10, 11, 14, 14, 14}, {}};
        // The LEFT JOIN keeps sales that have no shift; their cashier comes back NULL and turns
        // into an empty text. This sheet lists sales of any status, while the two summaries below
        // count only COMPLETED ones.
        db.read(QStringLiteral("SELECT s.created_at, s.invoice_number, sh.cashier_name, s.customer_name, "
                               "s.payment_method, s.status, s.total_amount, s.total_cost, s.net_profit FROM sales s "
                               "LEFT JOIN shifts sh ON s.shift_id = sh.id WHERE s.created_at BETWEEN ? AND ? "
                               "ORDER BY s.created_at, s.id"),
                range, [&](Cursor& c) {
                    while (c.next()) {
                        XCell when{XCell::DateTime};
                        when.dt = toLxw(*parseIsoLocal(c.text(0)));
                        s.rows.push_back({when, {XCell::Text, c.text(1).toStdString()},
                                          {XCell::Text, c.isNull(2) ? std::string() : c.text(2).toStdString()},
                                          {XCell::Text, c.isNull(3) ? std::string() : c.text(3).toStdString()},
                                          {XCell::Text, c.text(4).toStdString()}, {XCell::Text, c.text(5).toStdString()},
                                          money(c.real(6)), money(c.real(7)), money(c.real(8))});
                    }
                });
        sheets.push_back(std::move(s));
    }
    {
        XSheet s{"Sales by Product", {"Code", "Name", "Quantity", "Sales (before discounts)", "Cost", "Profit"},
                 {16, 32, 10, 22, 14, 14}, {}};
        // Grouping is by code alone, so MAX picks one name when a product was sold under several.
        // The code as second sort key fixes the order of products with equal sales.
        db.read(QStringLiteral("SELECT si.product_code, MAX(si.product_name), SUM(si.quantity), SUM(si.line_subtotal), "
                               "SUM(si.line_cost), SUM(si.line_profit) FROM sale_items si JOIN sales s ON si.sale_id = s.id "
                               "WHERE s.created_at BETWEEN ? AND ? AND s.status = 'COMPLETED' GROUP BY si.product_code "
                               "ORDER BY SUM(si.line_subtotal) DESC, si.product_code"),
                range, [&](Cursor& c) {
                    while (c.next())
                        s.rows.push_back({{XCell::Text, c.text(0).toStdString()}, {XCell::Text, c.text(1).toStdString()},
                                          {XCell::Number, {}, double(c.integer(2))}, money(c.real(3)), money(c.real(4)),
                                          money(c.real(5))});
                });
        sheets.push_back(std::move(s));
    }
    {
        XSheet s{"Sales by Day", {"Date", "Sales", "Total", "Discounts", "Cost", "Profit"}, {12, 8, 14, 14, 14, 14}, {}};
        // The first ten characters of the ISO timestamp are the date, as in 2025-01-31, so
        // grouping on them gives one row per day and sorting them as text gives calendar order.
        db.read(QStringLiteral("SELECT substr(created_at, 1, 10), COUNT(*), SUM(total_amount), SUM(discount_amount), "
                               "SUM(total_cost), SUM(net_profit) FROM sales WHERE created_at BETWEEN ? AND ? AND "
                               "status = 'COMPLETED' GROUP BY substr(created_at, 1, 10) ORDER BY 1"),
                range, [&](Cursor& c) {
                    while (c.next()) {
                        XCell day{XCell::Date};
                        const QDate d = QDate::fromString(c.text(0), Qt::ISODate);
                        day.dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                        s.rows.push_back({day, {XCell::Number, {}, double(c.integer(1))}, money(c.real(2)),
                                          money(c.real(3)), money(c.real(4)), money(c.real(5))});
                    }
                });
        sheets.push_back(std::move(s));
    }
    return sheets;
}

// Writes the sheets with libxlsxwriter calls alone. The workbook owns its sheets and formats, and
// workbook_close frees them along with it, so none of these pointers may be used afterwards.
void writeBare(const std::vector<XSheet>& sheets, const std::string& path)
{
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory and writes it out when a later
    // one begins. Cells must therefore be written row by row from the top, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* moneyFormat = workbook_add_format(book);
    format_set_num_format(moneyFormat, "#,##0.00");
    lxw_format* dtFormat = workbook_add_format(book);
    format_set_num_format(dtFormat, "yyyy-mm-dd hh:mm");
    lxw_format* dFormat = workbook_add_format(book);
    format_set_num_format(dFormat, "yyyy-mm-dd");
    for (const XSheet& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, s.name.c_str());
        for (size_t i = 0; i < s.widths.size(); ++i)
            worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), s.widths[i], nullptr);
        // Keeps the first row, the headers, in view while the rest scrolls; no column is frozen.
        worksheet_freeze_panes(ws, 1, 0);
        for (size_t i = 0; i < s.headers.size(); ++i)
            worksheet_write_string(ws, 0, lxw_col_t(i), s.headers[i].c_str(), bold);
        lxw_row_t row = 1;
        for (const auto& cells : s.rows) {
            lxw_col_t col = 0;
            for (const XCell& c : cells) {
                switch (c.kind) {
                case XCell::Text:
                    // An empty text writes no cell at all, but col still moves on below, so the
                    // values after it stay under their own headers.
                    if (!c.text.empty())
                        worksheet_write_string(ws, row, col, c.text.c_str(), nullptr);
                    break;
                case XCell::Number: worksheet_write_number(ws, row, col, c.number, nullptr); break;
                case XCell::Money: worksheet_write_number(ws, row, col, c.number, moneyFormat); break;
                // The library's parameter is not const although it only reads the date, hence the
                // cast.
                case XCell::DateTime: worksheet_write_datetime(ws, row, col, const_cast<lxw_datetime*>(&c.dt), dtFormat); break;
                case XCell::Date: worksheet_write_datetime(ws, row, col, const_cast<lxw_datetime*>(&c.dt), dFormat); break;
                }
                ++col;
            }
            ++row;
        }
    }
    // The file is put together on closing, so this is where a failure to write it is caught.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter failed");
}

void xlsxPair(int rounds)
{
    const ShopStats& s = busyShopDatabase();
    std::printf("shop: %lld sales, %lld lines\n", s.sales, s.saleLines);
    // The rounds that follow take a while; flushing shows the line at once even when the output
    // goes to a pipe or a file.
    std::fflush(stdout);
    SqliteDatabase& db = DatabaseHelper::instance().database();
    const QDate from = firstDay();
    // Both days are included, so adding 364 gives a period of 365 days.
    const QDate to = from.addDays(364);
    // Read before the rounds begin, so the floor measures only the writing of cells, while the
    // export is timed from the database to the finished file.
    const std::vector<XSheet> cells = reportCells(db, from, to);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const std::string bare = QDir(dir).filePath(QStringLiteral("tavrin-bare.xlsx")).toStdString();
    const QString ours = QDir(dir).filePath(QStringLiteral("tavrin-report.xlsx"));
    pairedRounds(
        "report of a year as xlsx", 2.0, rounds, [&] { writeBare(cells, bare); },
        [&] { SpreadsheetExportService(db).exportReportXlsx(ours, from, to); });
    // Sizes are read from the files the last round left, so this has to come before they are
    // removed.
    std::printf("workbook: %lld bytes (bare %lld bytes)\n", QFile(ours).size(),
                QFile(QString::fromStdString(bare)).size());
    QFile::remove(ours);
    QFile::remove(QString::fromStdString(bare));
}

} // namespace

int main(int argc, char** argv)
{
    useTemporaryHome();
    QCoreApplication app(argc, argv);
    int rounds = 5;
    // The last --rounds= wins. atoi gives 0 for text that is not a number, and the lower bound
    // turns that into one round, so there is always something to measure.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    try {
        importPair(rounds);
        xlsxPair(rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spreadsheet_bench: %s\n", e.what());
        return 1;
    }
    // The exit status carries the result for scripts: 0 when printRatioSummary returns true,
    // otherwise 1, the same as after an exception.
    return printRatioSummary() ? 0 : 1;
}
