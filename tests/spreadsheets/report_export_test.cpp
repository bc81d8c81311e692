// The period report as CSV and as a workbook; the workbook is read back by a second reader
// (openpyxl) so what a spreadsheet program sees is checked, not what we meant to write.
#include "features/spreadsheets/services/spreadsheet_export_service.h"
#include "support/store_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace tavrin::test {
namespace {

// Fills the store with four sales around the range 14 to 15 March 2026, which the tests export:
// one completed on each day, one voided on the 15th and one on the 16th, just outside. The
// expected numbers in both tests are worked out from these, so a changed sale changes them too.
class ReportExportTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        const qint64 shift = openShift();
        // The amounts are large on purpose: 2 x 1,000,000 gives a total that a short number format
        // would turn into an exponent.
        sale(shift, QStringLiteral("INV-1"), QStringLiteral("2026-03-14T09:15:00.000"), QStringLiteral("COMPLETED"),
             {{"TEA", "Milk Tea", 2, 1000000.0, 600000.0}});
        // The total is 45.5 + 3 x 10 = 75.5 and the cost 20 + 3 x 4 = 32, which leaves a profit of
        // 43.5. The second item has a code and a name that look like formulas.
        sale(shift, QStringLiteral("INV-2"), QStringLiteral("2026-03-15T10:30:00.000"), QStringLiteral("COMPLETED"),
             {{"TEA", "Milk Tea", 1, 45.5, 20.0}, {"=CMD", "=Formula name", 3, 10.0, 4.0}});
        sale(shift, QStringLiteral("INV-3"), QStringLiteral("2026-03-15T11:00:00.000"), QStringLiteral("VOIDED"),
             {{"TEA", "Milk Tea", 5, 45.5, 20.0}});
        sale(shift, QStringLiteral("INV-OUT"), QStringLiteral("2026-03-16T08:00:00.000"), QStringLiteral("COMPLETED"),
             {{"TEA", "Milk Tea", 9, 45.5, 20.0}});
    }

    // Price and cost are for one unit. The sales above fill this by position, so the order of the
    // fields matters: swapping price and cost would still compile and turn profits into losses.
    struct Line {
        const char* code;
        const char* name;
        int qty;
        double price;
        double cost;
    };
    // Writes a sale and its items straight into the tables, so a test can choose the time and the
    // status. The totals come from the same lines as the items, which keeps the two tables in
    // agreement whichever one a part of the report adds up.
    static void sale(qint64 shift, const QString& invoice, const QString& at, const QString& status,
                     const QList<Line>& lines)
    {
        double total = 0, cost = 0;
        for (const Line& l : lines) {
            total += l.qty * l.price;
            cost += l.qty * l.cost;
        }
        const qint64 id = insertRawSale(invoice, shift, total, QStringLiteral("CASH"), status, at);
        // insertRawSale is given the total but no cost, so cost and profit are filled in by a
        // second statement, using the id it returned.
        db().execute(QStringLiteral("UPDATE sales SET total_cost = ?, net_profit = ? WHERE id = ?"),
                     {cost, total - cost, id});
        for (const Line& l : lines)
            db().insert(QStringLiteral("sale_items"),
                        {{QStringLiteral("sale_id"), id},
                         {QStringLiteral("product_code"), QString::fromUtf8(l.code)},
                         {QStringLiteral("product_name"), QString::fromUtf8(l.name)},
                         {QStringLiteral("unit_capital"), l.cost},
                         {QStringLiteral("unit_price"), l.price},
                         {QStringLiteral("quantity"), l.qty},
                         {QStringLiteral("line_subtotal"), l.qty * l.price},
                         {QStringLiteral("line_cost"), l.qty * l.cost},
                         {QStringLiteral("line_profit"), l.qty * (l.price - l.cost)}});
    }
    static QString file(const QString& name) { return QDir(testHome()).filePath(name); }
};

TEST_F(ReportExportTest, CsvHoldsTheThreePartsOfTheRange)
{
    const QString path = file(QStringLiteral("report.csv"));
    const ReportExportCounts c =
        SpreadsheetExportService().exportReportCsv(path, QDate(2026, 3, 14), QDate(2026, 3, 15));
    // Three transactions, as the voided sale is listed, then two products and two days. Both ends
    // of the range count, or the sales of the 14th or the 15th would be missing.
    EXPECT_EQ(c, (ReportExportCounts{3, 2, 2}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The stored time loses its T and its milliseconds. The row ends with the total, cost and
    // profit of INV-2.
    EXPECT_TRUE(text.contains(QStringLiteral("2026-03-15 10:30:00,INV-2,Ana,,CASH,COMPLETED,75.5,32,43.5\r\n")))
        << text.toStdString();
    // The line break before the title shows that the part starts on a line of its own, with its
    // headers right below.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nSales by Product\r\nCode,Name,Quantity,")));
    // Two teas from INV-1 and one from INV-2 make 3, for 2 x 1,000,000 + 45.5 = 2000045.5. The
    // five voided ones and the nine of the 16th are not in the sum.
    EXPECT_TRUE(text.contains(QStringLiteral("TEA,Milk Tea,3,2000045.5,")));
    EXPECT_TRUE(text.contains(QStringLiteral("'=CMD,'=Formula name,3,30,")));
    // The 15th counts one sale of 75.5. The voided INV-3 would have made it two and added 5 x 45.5
    // = 227.5.
    EXPECT_TRUE(text.contains(QStringLiteral("2026-03-15,1,75.5,0,32,43.5\r\n"))) << "the voided sale is left out";
    EXPECT_FALSE(text.contains(QStringLiteral("INV-OUT")));
    // A range that ends before it starts is an error, not an empty report.
    EXPECT_THROW(SpreadsheetExportService().exportReportCsv(path, QDate(2026, 3, 16), QDate(2026, 3, 15)), AppError);
}

TEST_F(ReportExportTest, WorkbookReadsBackWithNumbersMoneyFormatAndFrozenHeaders)
{
    // The system's Python first: Debian's python3-openpyxl lives there, not in a user's own.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // Falls back to whatever python3 the PATH offers when the system directory has none.
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QString path = file(QStringLiteral("report.xlsx"));
    EXPECT_EQ(SpreadsheetExportService().exportReportXlsx(path, QDate(2026, 3, 14), QDate(2026, 3, 15)),
              (ReportExportCounts{3, 2, 2}));
    // Hidden is needed in the filter because entryList otherwise leaves out names that begin with
    // a dot, and a leftover of that kind would go unseen.
    EXPECT_TRUE(QDir(testHome()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
    // Prints a SHEET line with the title, the freeze position and the number of rows, then a line
    // for each row with type:value:format for each cell. The checks below are plain text searches
    // in this output, so a change to the print format has to be made in them too.
    const char* script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('SHEET', ws.title, ws.freeze_panes, ws.max_row)
    for row in ws.iter_rows():
        print('|'.join('%s:%s:%s' % (type(c.value).__name__, c.value, c.number_format) for c in row))
)";
    QProcess p;
    // With -c, Python puts the path in sys.argv[1]. The arguments go as a list and no shell is
    // involved, so spaces in the path do no harm.
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Looked at before the exit code, since a missing module also ends Python with an error. That
    // case skips the test, while any other failure of the script must fail it.
    if (err.contains(QStringLiteral("No module named 'openpyxl'")))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Frozen at A2 means that row 1, the headers, stays in view. The 4 rows are the headers and
    // three transactions; the other sheets have 3, for the headers and two rows.
    EXPECT_TRUE(out.contains(QStringLiteral("SHEET Transactions A2 4"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("SHEET Sales by Product A2 3")));
    EXPECT_TRUE(out.contains(QStringLiteral("SHEET Sales by Day A2 3")));
    // A date cell, then texts, then money as numbers with the money format.
    EXPECT_TRUE(out.contains(QStringLiteral(
        "datetime:2026-03-14 09:15:00:yyyy-mm-dd hh:mm|str:INV-1:General|str:Ana:General|NoneType:None:General|"
        "str:CASH:General|str:COMPLETED:General|int:2000000:#,##0.00|int:1200000:#,##0.00|"
        "int:800000:#,##0.00")))
        << out.toStdString();
    // Unlike in the CSV there is no apostrophe: a workbook cell carries its own type, so the text
    // can stand as it is.
    EXPECT_TRUE(out.contains(QStringLiteral("str:=CMD:General|str:=Formula name:General|int:3:General")))
        << "texts stay texts, never formulas";
    // A day has a date format without a time. The 75.5 reads back as a float, while whole amounts
    // such as 2000000 read back as int, though both have the money format.
    EXPECT_TRUE(out.contains(QStringLiteral("datetime:2026-03-15 00:00:00:yyyy-mm-dd|int:1:General|float:75.5:#,##0.00")));
}

} // namespace
} // namespace tavrin::test
