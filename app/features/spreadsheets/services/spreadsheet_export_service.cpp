/*
 * Exports the active products as a CSV file, and the sales of a date range as a three-part report
 * in CSV or XLSX. For the report, writeReport runs three queries in one transaction and writePart
 * passes their cells to a Sink, so both formats share the queries, the column order and the cell
 * types. CsvSink puts the parts one below the other, while XlsxSink gives each its own worksheet.
 * The target file is replaced only at the end, by QSaveFile for CSV and by renaming a finished
 * part file for XLSX.
 */
#include "spreadsheet_export_service.h"

#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "features/reports/repositories/report_repository.h"
#include "features/shifts/repositories/transaction_rows.h"
#include "features/spreadsheets/services/catalog_import_service.h"
#include "features/spreadsheets/services/csv_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>

namespace tavrin {

namespace {

// The longest text a spreadsheet cell holds.
constexpr qsizetype kCellTextMax = 32767;

// What one row of a report part holds, cell by cell.
enum class Cell { Text, Integer, Money, DateTime, Date };

// Headers, cells and widths run in parallel, and position i is also column i of the part's query.
// A column added or moved must change in all of them and in the SELECT. Only the XLSX sink uses
// the widths.
struct Part {
    QString title;
    QStringList headers;
    QList<Cell> cells;
    QList<double> widths;
};

// Receives the report part by part, row by row.
class Sink {
public:
    virtual ~Sink() = default;
    // The calls come as begin, then for each row one call per cell followed by endRow, and last
    // end. Cells carry no column number, so a sink must count a column even for an empty value.
    virtual void begin(const Part& part) = 0;
    virtual void text(const QString& v) = 0;
    virtual void integer(qint64 v) = 0;
    virtual void money(double v) = 0;
    // `raw` is the stored text, for use when it could not be parsed and `v` is invalid.
    virtual void dateTime(const QDateTime& v, const QString& raw) = 0;
    virtual void date(const QDate& v, const QString& raw) = 0;
    virtual void endRow() = 0;
    virtual void end() = 0;
};

const Part kTransactions{
    SpreadsheetExportService::kTransactionsSheet,
    {QStringLiteral("Date"), QStringLiteral("Invoice"), QStringLiteral("Cashier"), QStringLiteral("Customer"),
     QStringLiteral("Payment"), QStringLiteral("Status"), QStringLiteral("Total"), QStringLiteral("Cost"),
     QStringLiteral("Profit")},
    {Cell::DateTime, Cell::Text, Cell::Text, Cell::Text, Cell::Text, Cell::Text, Cell::Money, Cell::Money,
     Cell::Money},
    {18, 22, 16, 18, 10, 11, 14, 14, 14}};

const Part kProducts{
    SpreadsheetExportService::kProductsSheet,
    {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Quantity"),
     QStringLiteral("Sales (before discounts)"), QStringLiteral("Cost"), QStringLiteral("Profit")},
    {Cell::Text, Cell::Text, Cell::Integer, Cell::Money, Cell::Money, Cell::Money},
    {16, 32, 10, 22, 14, 14}};

const Part kDays{
    SpreadsheetExportService::kDaysSheet,
    {QStringLiteral("Date"), QStringLiteral("Sales"), QStringLiteral("Total"), QStringLiteral("Discounts"),
     QStringLiteral("Cost"), QStringLiteral("Profit")},
    {Cell::Date, Cell::Integer, Cell::Money, Cell::Money, Cell::Money, Cell::Money},
    {12, 8, 14, 14, 14, 14}};

// Sales of every status are listed here, while the product and day parts sum only COMPLETED ones,
// so the totals need not match. The LEFT JOIN keeps sales that have no shift; their cashier cell
// stays empty.
const QString kTransactionRows = QStringLiteral(
    "SELECT s.created_at, s.invoice_number, sh.cashier_name, s.customer_name, s.payment_method, s.status, "
    "s.total_amount, s.total_cost, s.net_profit FROM sales s LEFT JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.created_at BETWEEN ? AND ? ORDER BY s.created_at, s.id");

// Grouping is by code alone: a code sold under two names gives one row, with the name that sorts
// last.
const QString kProductRows = QStringLiteral(
    "SELECT si.product_code, MAX(si.product_name), SUM(si.quantity), SUM(si.line_subtotal), SUM(si.line_cost), "
    "SUM(si.line_profit) FROM sale_items si JOIN sales s ON si.sale_id = s.id "
    "WHERE s.created_at BETWEEN ? AND ? AND s.status = 'COMPLETED' "
    "GROUP BY si.product_code ORDER BY SUM(si.line_subtotal) DESC, si.product_code");

// The first ten characters of created_at are the day. A day without a completed sale gets no row,
// not a row of zeros.
const QString kDayRows = QStringLiteral(
    "SELECT substr(created_at, 1, 10), COUNT(*), SUM(total_amount), SUM(discount_amount), SUM(total_cost), "
    "SUM(net_profit) FROM sales WHERE created_at BETWEEN ? AND ? AND status = 'COMPLETED' "
    "GROUP BY substr(created_at, 1, 10) ORDER BY 1");

double realOr0(const Cursor& c, int i)
{
    // SUM gives NULL when all the values it adds are NULL, so sums need this as much as plain
    // columns do.
    return c.isNull(i) ? 0.0 : c.real(i);
}

// Runs one part's query and hands each row to the sink in the part's cell types.
qint64 writePart(SqliteDatabase& db, const QString& sql, const QVariantList& args, const Part& part, Sink& sink)
{
    qint64 rows = 0;
    sink.begin(part);
    db.read(sql, args, [&](Cursor& c) {
        while (c.next()) {
            for (int i = 0; i < part.cells.size(); ++i) {
                switch (part.cells.at(i)) {
                case Cell::Text: sink.text(c.isNull(i) ? QString() : c.text(i)); break;
                case Cell::Integer: sink.integer(c.isNull(i) ? 0 : c.integer(i)); break;
                case Cell::Money: sink.money(realOr0(c, i)); break;
                case Cell::DateTime: {
                    const QString raw = c.text(i);
                    // Text that does not parse becomes an invalid QDateTime, which tells the sink
                    // to write `raw` instead of dropping the value.
                    sink.dateTime(parseIsoLocal(raw).value_or(QDateTime()), raw);
                    break;
                }
                case Cell::Date: {
                    const QString raw = c.text(i);
                    sink.date(QDate::fromString(raw, Qt::ISODate), raw);
                    break;
                }
                }
            }
            sink.endRow();
            ++rows;
        }
    });
    sink.end();
    return rows;
}

ReportExportCounts writeReport(SqliteDatabase& db, const QDate& from, const QDate& to, Sink& sink)
{
    // Checked before the sink receives anything. Equal dates are allowed and give a one-day
    // report.
    if (from > to)
        throw AppError(SpreadsheetExportService::kBadRange);
    const QVariantList range{TransactionRows::startBound(from.startOfDay()),
                             TransactionRows::endBound(to.startOfDay())};
    // One read transaction: the three parts agree with each other.
    return db.transaction([&] {
        ReportExportCounts counts;
        counts.transactions = writePart(db, kTransactionRows, range, kTransactions, sink);
        counts.products = writePart(db, kProductRows, range, kProducts, sink);
        counts.days = writePart(db, kDayRows, range, kDays, sink);
        return counts;
    });
}

class CsvSink : public Sink {
public:
    explicit CsvSink(CsvWriter& w) : m_w(w) {}
    void begin(const Part& part) override
    {
        // Ending a row that has no cells leaves a blank line, which separates the parts. The first
        // part finds m_parts at 0 and gets none.
        if (m_parts++ > 0)
            m_w.endRow();
        m_w.row({part.title});
        m_w.row(part.headers);
    }
    void text(const QString& v) override { m_w.text(v); }
    void integer(qint64 v) override { m_w.integer(v); }
    // Rounded to cents, so that a sum such as 0.30000000000000004 is written as 0.3. The XLSX sink
    // keeps the full value and lets the cell format show two decimals.
    void money(double v) override { m_w.number(std::round(v * 100) / 100); }
    void dateTime(const QDateTime& v, const QString& raw) override
    {
        m_w.text(v.isValid() ? v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : raw);
    }
    void date(const QDate&, const QString& raw) override { m_w.text(raw); }
    void endRow() override { m_w.endRow(); }
    void end() override {}

private:
    CsvWriter& m_w;
    int m_parts = 0;
};

QString libError(lxw_error e)
{
    return SpreadsheetExportService::kWriteFailed.arg(QString::fromUtf8(lxw_strerror(e)));
}

class XlsxSink : public Sink {
public:
    XlsxSink(const QString& path, const QString& tmpDir)
        : m_path(QFile::encodeName(path)), m_tmp(QFile::encodeName(tmpDir))
    {
        lxw_workbook_options options{};
        // In this mode libxlsxwriter holds only the current row in memory and moves finished ones
        // to a temporary file in tmpdir. Cells must therefore be written row by row downwards; one
        // written to an earlier row would be lost.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = m_tmp.data();
        m_book = workbook_new_opt(m_path.constData(), &options);
        if (!m_book)
            throw AppError(SpreadsheetExportService::kWriteFailed.arg(path));
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        m_money = workbook_add_format(m_book);
        format_set_num_format(m_money, "#,##0.00");
        m_dateTime = workbook_add_format(m_book);
        format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm");
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-mm-dd");
    }
    ~XlsxSink() override
    {
        // Reached with a workbook only when an exception cut the export short. The result is
        // ignored, as a destructor must not throw.
        if (m_book)
            workbook_close(m_book); // an abandoned workbook: its temporary file is removed by the caller
    }
    void close()
    {
        const lxw_error e = workbook_close(m_book);
        // workbook_close frees the workbook even when it reports an error, so the pointer is
        // cleared before the check. Otherwise the destructor would close it a second time.
        m_book = nullptr;
        if (e != LXW_NO_ERROR)
            throw AppError(libError(e));
    }
    void begin(const Part& part) override
    {
        m_sheet = workbook_add_worksheet(m_book, part.title.toUtf8().constData());
        if (!m_sheet)
            throw AppError(SpreadsheetExportService::kWriteFailed.arg(part.title));
        for (int i = 0; i < part.widths.size(); ++i)
            worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), part.widths.at(i), nullptr);
        // Keeps the header row in view while scrolling.
        worksheet_freeze_panes(m_sheet, 1, 0);
        m_row = 0;
        m_col = 0;
        for (const QString& h : part.headers)
            check(worksheet_write_string(m_sheet, 0, m_col++, h.toUtf8().constData(), m_bold));
        // Row numbers start at 0 and the headers took row 0, so the data begins at 1.
        m_row = 1;
        m_col = 0;
    }
    void text(const QString& v) override
    {
        // An empty value writes no cell, but the column below still advances. Longer text is cut
        // because libxlsxwriter refuses strings over the limit, and check() would then fail the
        // whole export.
        if (!v.isEmpty())
            check(worksheet_write_string(m_sheet, m_row, m_col, v.left(kCellTextMax).toUtf8().constData(),
                                         nullptr));
        ++m_col;
    }
    // Worksheet numbers are doubles, so integers are exact only up to 2^53.
    void integer(qint64 v) override { check(worksheet_write_number(m_sheet, m_row, m_col++, double(v), nullptr)); }
    void money(double v) override { check(worksheet_write_number(m_sheet, m_row, m_col++, v, m_money)); }
    void dateTime(const QDateTime& v, const QString& raw) override
    {
        // text() advances the column itself, so the cells that follow stay under their headers.
        if (!v.isValid())
            return text(raw);
        // Seconds carry the milliseconds as a fraction: 7 s and 250 ms become 7.25. The cell
        // format shows minutes only, but the value keeps the rest.
        lxw_datetime dt{v.date().year(), v.date().month(), v.date().day(), v.time().hour(), v.time().minute(),
                        v.time().second() + v.time().msec() / 1000.0};
        check(worksheet_write_datetime(m_sheet, m_row, m_col++, &dt, m_dateTime));
    }
    void date(const QDate& v, const QString& raw) override
    {
        if (!v.isValid())
            return text(raw);
        lxw_datetime dt{v.year(), v.month(), v.day(), 0, 0, 0};
        check(worksheet_write_datetime(m_sheet, m_row, m_col++, &dt, m_date));
    }
    void endRow() override
    {
        // A worksheet holds 1,048,576 rows. A cell written past that returns an error, which
        // check() turns into a failed export.
        ++m_row;
        m_col = 0;
    }
    void end() override {}

private:
    static void check(lxw_error e)
    {
        // Throwing here unwinds to exportReportXlsx, which removes the part file.
        if (e != LXW_NO_ERROR)
            throw AppError(libError(e));
    }
    QByteArray m_path;
    QByteArray m_tmp;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_money = nullptr;
    lxw_format* m_dateTime = nullptr;
    lxw_format* m_date = nullptr;
    lxw_row_t m_row = 0;
    lxw_col_t m_col = 0;
};

// Writes through a QSaveFile: the target is replaced only once the whole file is written.
template <class Fn>
auto writeSaved(const QString& path, Fn&& fn)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(SpreadsheetExportService::kWriteFailed.arg(file.errorString()), path);
    CsvWriter writer(file);
    // If this throws, the QSaveFile is destroyed without a commit and an existing target stays as
    // it was.
    auto result = fn(writer);
    // Must come before commit(): the writer may still hold the last rows in its buffer.
    writer.flush();
    if (!file.commit())
        throw AppError(SpreadsheetExportService::kWriteFailed.arg(file.errorString()), path);
    return result;
}

} // namespace

SpreadsheetExportService::SpreadsheetExportService() = default;
SpreadsheetExportService::SpreadsheetExportService(SqliteDatabase& db) : m_db(&db) {}

SqliteDatabase& SpreadsheetExportService::db()
{
    // Without a connection of its own, the service asks for the shared one at each use, not at
    // construction.
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

QString SpreadsheetExportService::catalogFileName(const QDate& day)
{
    return QStringLiteral("tavrin_catalog_%1.csv").arg(day.toString(QStringLiteral("yyyyMMdd")));
}

QString SpreadsheetExportService::reportFileName(const QDate& from, const QDate& to, const QString& suffix)
{
    // One arg() call fills all three places, so a "%1" inside the suffix would not be replaced in
    // turn.
    return QStringLiteral("tavrin_report_%1_%2.%3")
        .arg(from.toString(QStringLiteral("yyyyMMdd")), to.toString(QStringLiteral("yyyyMMdd")), suffix);
}

qint64 SpreadsheetExportService::exportCatalogCsv(const QString& path)
{
    SqliteDatabase& database = db();
    return writeSaved(path, [&database](CsvWriter& w) {
        QStringList headers;
        // The headers follow the numeric order of ImportField while the cells follow the SELECT
        // below, so a change to one needs the same change in the other.
        for (int f = 0; f < kImportFieldCount; ++f)
            headers << CatalogImportService::fieldHeader(ImportField(f));
        w.row(headers);
        qint64 rows = 0;
        database.read(QStringLiteral("SELECT code, name, category, capital_price, selling_price, stock_quantity "
                                     "FROM products WHERE is_active = 1 ORDER BY name COLLATE NOCASE, id"),
                      {}, [&](Cursor& c) {
                          while (c.next()) {
                              w.text(c.text(0));
                              w.text(c.text(1));
                              // A missing category is written as "General" and a missing stock as
                              // 0, so those cells are never blank.
                              w.text(c.isNull(2) ? QStringLiteral("General") : c.text(2));
                              w.number(c.real(3));
                              w.number(c.real(4));
                              w.integer(c.isNull(5) ? 0 : c.integer(5));
                              w.endRow();
                              ++rows;
                          }
                      });
        return rows;
    });
}

ReportExportCounts SpreadsheetExportService::exportReportCsv(const QString& path, const QDate& from, const QDate& to)
{
    SqliteDatabase& database = db();
    return writeSaved(path, [&](CsvWriter& w) {
        CsvSink sink(w);
        return writeReport(database, from, to, sink);
    });
}

ReportExportCounts SpreadsheetExportService::exportReportXlsx(const QString& path, const QDate& from,
                                                              const QDate& to)
{
    const QFileInfo target(path);
    // The part file lies in the target's own folder, so the rename stays within one file system.
    // For "report.xlsx" it is ".report.xlsx.part".
    const QString part = target.absoluteDir().filePath(QStringLiteral(".%1.part").arg(target.fileName()));
    // Clears what an interrupted export may have left under the same name.
    QFile::remove(part);
    try {
        // Declared inside the try so that on an exception its destructor closes the workbook,
        // which can still write the part file, before the catch block removes that file.
        XlsxSink sink(part, QDir::tempPath());
        const ReportExportCounts counts = writeReport(db(), from, to, sink);
        // The XLSX file is put together only when the workbook closes, so this must succeed before
        // the rename.
        sink.close();
        std::error_code ec;
        // Replaces an existing target, which QFile::rename would refuse to do.
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(path).toStdString(), ec);
        if (ec)
            throw AppError(kWriteFailed.arg(QString::fromStdString(ec.message())), path);
        return counts;
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

} // namespace tavrin
