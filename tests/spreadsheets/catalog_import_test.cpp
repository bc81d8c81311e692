// The catalogue import: how files are read (separators, quotes, byte-order mark, line ends),
// how headers are matched, which rows are refused and why, and what the import writes.
#include "features/spreadsheets/services/catalog_import_service.h"
#include "features/spreadsheets/services/csv_reader.h"
#include "features/spreadsheets/services/spreadsheet_export_service.h"
#include "support/store_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

namespace tavrin::test {
namespace {

// Puts the bytes under the test home and returns the full path. Truncate drops earlier content, so
// a second call with the same name replaces the file, which the changed-file test relies on. The
// QFile closes as it leaves scope, so the bytes are on disk before a caller opens the path.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(testHome()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Gathers what the reader hands to its callback, one QStringList a record, and leaves out the two
// qint64 arguments. Returning true lets the reading go on to the next record. The separator the
// reader settled on goes out through the pointer, which may be null when a test has no interest in
// it.
QList<QStringList> records(const QByteArray& bytes, char* delimiter = nullptr)
{
    QList<QStringList> out;
    const char d = CsvReader::readBytes(bytes, [&out](const QStringList& f, qint64, qint64) {
        out << f;
        return true;
    });
    if (delimiter)
        *delimiter = d;
    return out;
}

TEST(CsvReaderTest, ReadsEveryFormASpreadsheetWrites)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        char delimiter;
        QList<QStringList> expected;
    };
    // In the quoted header case, "a,b,c";d holds two commas but one semicolon outside the quotes,
    // so counting quoted characters would choose the comma, 2 to 1. A single column with no
    // separator at all reports a comma. Literals such as "\xB1" "a" are split because a hex escape
    // takes in every hex digit after it, and the letter a is one.
    const QList<Case> cases = {
        {"comma, LF", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
        {"byte-order mark, CRLF", "\xEF\xBB\xBF" "code,name\r\nA1,Tea\r\n", ',', {{"code", "name"}, {"A1", "Tea"}}},
        {"semicolon with decimal commas", "code;price\nA1;12,50\n", ';', {{"code", "price"}, {"A1", "12,50"}}},
        {"tab (spaces inside kept)", "code\tname\nA1\tIced tea\n", '\t', {{"code", "name"}, {"A1", "Iced tea"}}},
        {"quoted separator, quote and line break", "name,note\n\"Tea, hot\",\"say \"\"hi\"\"\nthen go\"\n", ',',
         {{"name", "note"}, {"Tea, hot", "say \"hi\"\nthen go"}}},
        {"comma inside a quoted header does not vote", "\"a,b,c\";d\n1;2\n", ';', {{"a,b,c", "d"}, {"1", "2"}}},
        {"blank lines and no final line end", "a,b\n\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
        {"UTF-8 letters", "name\nPi\xC3\xB1" "a\n", ',', {{"name"}, {QString::fromUtf8("Pi\xC3\xB1" "a")}}},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a separator that was not reported shows up as
        // a mismatch.
        char d = 0;
        EXPECT_EQ(records(c.bytes, &d), c.expected) << c.what;
        EXPECT_EQ(d, c.delimiter) << c.what;
    }
}

TEST(CsvReaderTest, RefusesBinaryFilesAndMissingOnes)
{
    // The length is given because the bytes contain NULs: built from the literal alone, the array
    // would end after the four bytes before the first NUL. With 7 the reader gets the NULs too.
    const QString zip = writeFile(QStringLiteral("book.xlsx"), QByteArray("PK\x03\x04\0\0\0", 7));
    EXPECT_THROW(CsvReader::readFile(zip, [](const QStringList&, qint64, qint64) { return true; }), AppError);
    EXPECT_THROW(CsvReader::readFile(QStringLiteral("/nonexistent/x.csv"), [](const QStringList&, qint64, qint64) { return true; }),
                 AppError);
}

TEST(CatalogImportHeadersTest, MatchesHeadersBySynonymCaseAndSpacing)
{
    // Starts as true so that the EXPECT_FALSE below can pass only if matchHeaders wrote to it.
    bool unsure = true;
    QStringList ignored;
    // The mapping holds zero-based positions in the file, not positions among the matched headers.
    // Supplier at 2 matches no field, yet the price after it stays at 3. The headers also vary in
    // outer spaces, capitals and underscores, none of which may stop a match.
    const ColumnMapping m = CatalogImportService::matchHeaders(
        {QStringLiteral(" Item Name "), QStringLiteral("SKU"), QStringLiteral("Supplier"), QStringLiteral("selling_price"),
         QStringLiteral("Cost Price"), QStringLiteral("QTY"), QStringLiteral("Category")},
        &unsure, &ignored);
    EXPECT_FALSE(unsure);
    EXPECT_EQ(m[ImportField::Name], 0);
    EXPECT_EQ(m[ImportField::Code], 1);
    EXPECT_EQ(m[ImportField::Price], 3);
    EXPECT_EQ(m[ImportField::Cost], 4);
    EXPECT_EQ(m[ImportField::Stock], 5);
    EXPECT_EQ(m[ImportField::Category], 6);
    EXPECT_EQ(ignored, QStringList{QStringLiteral("Supplier")});

    // No name column, or one field named twice: the user confirms the columns.
    CatalogImportService::matchHeaders({QStringLiteral("code"), QStringLiteral("price")}, &unsure, nullptr);
    // The flag was left false by the first call, so true here comes from this one. A code and a
    // price are not enough without a name.
    EXPECT_TRUE(unsure);
    CatalogImportService::matchHeaders({QStringLiteral("name"), QStringLiteral("price"), QStringLiteral("SRP")},
                                       &unsure, nullptr);
    // Here price and SRP both claim the Price field, and the choice between them is left to the
    // user.
    EXPECT_TRUE(unsure);
}

TEST(CatalogImportHeadersTest, ReadsNumbersAsSpreadsheetsWriteThem)
{
    const QList<std::pair<QString, std::optional<double>>> cases = {
        {QStringLiteral("12"), 12.0},        {QStringLiteral(" 12.50 "), 12.5},
        {QStringLiteral("1,234.50"), 1234.5}, {QStringLiteral("1.234,50"), 1234.5},
        {QStringLiteral("12,5"), 12.5},      {QStringLiteral("1,000,000"), 1000000.0},
        {QStringLiteral("PHP 45"), 45.0},    {QString::fromUtf8("\xE2\x82\xB1" "9.75"), 9.75},
        {QStringLiteral("-3"), -3.0},        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("1,2,3"), std::nullopt}, {QStringLiteral("inf"), std::nullopt},
        {QStringLiteral("nan"), std::nullopt},
    };
    // Comparing doubles exactly works here because each expected value, such as 12.5 or 9.75, has
    // an exact binary form. A new case like 0.1 would depend on how the parser rounds.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CatalogImportService::parseNumber(text), expected) << text.toStdString();
}

class CatalogImportTest : public StoreTest {};

TEST_F(CatalogImportTest, PreviewListsEveryRowWithItsErrorsAndWritesNothing)
{
    addProduct(QStringLiteral("OLD-1"), QStringLiteral("Old Tea"));
    // Record numbers count the header as 1, so the first product is record 2, and error messages
    // use the same numbers. The last line holds only separators and is not a row at all: it is
    // neither listed nor counted as skipped.
    const QString path = writeFile(QStringLiteral("cat.csv"),
                                   "Code,Name,Category,Capital,Price,Stock,Supplier\r\n"
                                   "N-1,Coffee,Drinks,10,15.5,20,Acme\r\n"    // 2 add
                                   "OLD-1,,,,19,,\r\n"                        // 3 update, name kept
                                   ",No Name Code,Snacks,1,2,3,\r\n"          // 4 add, code made
                                   "N-2,,Drinks,1,2,3,\r\n"                   // 5 no name
                                   "N-3,Bad,Drinks,ten,2,3,\r\n"              // 6 not a number
                                   "N-4,Neg,Drinks,1,-2,3,\r\n"               // 7 negative price
                                   "N-1,Again,Drinks,1,2,3,\r\n"              // 8 code twice
                                   "N-5,Half,Drinks,1,2,1.5,\r\n"             // 9 stock not whole
                                   ",,,,,,\r\n");                             // trailing empty row
    CatalogImportService service;
    const ImportPreview p = service.preview(path);
    EXPECT_FALSE(p.mappingUnsure);
    EXPECT_EQ(p.ignoredColumns, QStringList{QStringLiteral("Supplier")});
    // Stops the test on a wrong count, because the lookups below need records 2 to 9 to be there.
    ASSERT_EQ(p.rowCount(), 8);
    const std::vector<ImportRow> rows = CatalogImportService::rows(p, 0, p.rowCount());
    // Records 2 and 4 are adds, 3 is the update and 5 to 9 are the skips, which together make the
    // eight rows.
    EXPECT_EQ(p.adds, 2);
    EXPECT_EQ(p.updates, 1);
    EXPECT_EQ(p.skips, 5);
    // Finds a row by its record number, which is not its index: record 2 sits at index 0. The
    // result of find_if is dereferenced directly, so ask only for a record that is in rows.
    const auto at = [&rows](qint64 record) {
        return *std::find_if(rows.begin(), rows.end(), [record](const ImportRow& r) { return r.record == record; });
    };
    EXPECT_EQ(at(2).action, ImportRow::Action::Add);
    EXPECT_EQ(at(2).price, 15.5);
    EXPECT_EQ(at(3).action, ImportRow::Action::Update);
    EXPECT_EQ(at(4).action, ImportRow::Action::Add);
    EXPECT_EQ(at(5).error, CatalogImportService::kNoName);
    // The message carries the column's name and the cell's text as typed, so the user can find the
    // cell in the file.
    EXPECT_EQ(at(6).error, CatalogImportService::kNotNumber.arg(QStringLiteral("Capital"), QStringLiteral("ten")));
    EXPECT_EQ(at(7).error, CatalogImportService::kNegative.arg(QStringLiteral("Price")));
    // The first row with a code keeps it and the later one is refused. The second argument, 2, is
    // the record where N-1 was first met.
    EXPECT_EQ(at(8).error, CatalogImportService::kDuplicate.arg(QStringLiteral("N-1")).arg(2));
    EXPECT_EQ(at(9).error, CatalogImportService::kNotWhole.arg(QStringLiteral("1.5")));
    EXPECT_EQ(count(QStringLiteral("products")), 1) << "a preview writes nothing";

    const ImportResult r = service.apply(p);
    // The fields are added, updated and skipped, in that order, and agree with the preview's own
    // counts.
    EXPECT_EQ(r, (ImportResult{2, 1, 5}));
    EXPECT_EQ(CatalogImportService::summary(r), QStringLiteral("2 added, 1 updated, 5 skipped"));
    const Row old = *db().queryOne(QStringLiteral("SELECT name, selling_price, stock_quantity FROM products WHERE code = 'OLD-1'"));
    EXPECT_EQ(old.value(QStringLiteral("name")).toString(), QStringLiteral("Old Tea")) << "an empty cell keeps the value";
    EXPECT_EQ(old.value(QStringLiteral("selling_price")).toDouble(), 19.0);
    // The Stock cell of record 3 is empty too, so the product keeps the 100 that addProduct gave
    // it.
    EXPECT_EQ(old.value(QStringLiteral("stock_quantity")).toLongLong(), 100);
    // Record 4 came without a code, which is allowed for a new product: the import makes one. Only
    // a missing name stops such a row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT code FROM products WHERE name = 'No Name Code'")).toString(),
              QStringLiteral("PRD-1001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT category FROM products WHERE code = 'N-1'")).toString(),
              QStringLiteral("Drinks"));
}

// The preview keeps a byte a row and reads rows again from the file: any row read back alone
// (across the points reading starts again from) is the row a whole reading gives, quoted line
// breaks, CRLF, blank rows and a byte-order mark included.
TEST_F(CatalogImportTest, RowsReadBackFromTheFileMatchAndThePreviewStaysSmall)
{
    QByteArray bytes = "\xEF\xBB\xBF" "Code,Name,Price,Stock\r\n";
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        // Adds a wholly empty line and a line of bare separators. Neither becomes a row, so
        // rowCount stays at n, but both move the byte positions of all that follows.
        if (i % 97 == 5)
            bytes += "\r\n,,,\r\n"; // blank rows between
        // Every seventh name holds a comma, doubled quotes and a CRLF inside its quotes. Starting
        // again at a line end rather than a record's end would land in the middle of such a name.
        const QByteArray name = i % 7 == 0 ? "\"Line one, \"\"quoted\"\"\r\nline two " + QByteArray::number(i) + "\""
                                           : "Item " + QByteArray::number(i);
        // The bad prices fall at i = 3, 503, 1003, 1503, 2003 and 2503, which makes the six.
        const QByteArray price = i % 500 == 3 ? "abc" : QByteArray::number(i % 50 + 1);
        // At i = 999, 1999 and 2999 the code is R-1 again, first used at i = 1. None of these also
        // has a bad price, so the skips add up to exactly nine.
        bytes += "R-" + QByteArray::number(i % 1000 == 999 ? 1 : i) + "," + name + "," + price + ",4\r\n";
    }
    const QString path = writeFile(QStringLiteral("long.csv"), bytes);
    CatalogImportService service;
    const ImportPreview p = service.preview(path);
    ASSERT_EQ(p.rowCount(), n);
    EXPECT_EQ(p.skips, 6 + 3) << "six bad prices, three codes met twice";
    EXPECT_GT(p.checkpoints.size(), 10u);
    // The limit is 2 * 3000 + 4096 = 10096 bytes, while the file runs to more than 50,000. A
    // preview that kept the rows' text could not stay under it.
    EXPECT_LT(p.heldBytes(), 2 * n + 4096);

    const std::vector<ImportRow> all = CatalogImportService::rows(p, 0, n);
    ASSERT_EQ(all.size(), size_t(n));
    EXPECT_EQ(all[7].name, QStringLiteral("Line one, \"quoted\"\r\nline two 7"));
    // The record number is taken from row 1 itself rather than written as a literal, so the check
    // does not depend on how blank lines are numbered.
    EXPECT_EQ(all[999].error, CatalogImportService::kDuplicate.arg(QStringLiteral("R-1")).arg(all[1].record));
    EXPECT_EQ(all[3].error, CatalogImportService::kNotNumber.arg(QStringLiteral("Price"), QStringLiteral("abc")));
    // 255, 256 and 257 lie on both sides of a multiple of 256, and 2047 just before another, while
    // 0 and n - 1 are the two ends. Each row is read by a call of its own, so nothing can carry
    // over from the row before.
    for (const qint64 k : {qint64(0), qint64(255), qint64(256), qint64(257), qint64(1000), qint64(2047), qint64(n - 1)}) {
        const std::vector<ImportRow> one = CatalogImportService::rows(p, k, 1);
        ASSERT_EQ(one.size(), 1u) << k;
        EXPECT_EQ(one[0].record, all[size_t(k)].record) << k;
        EXPECT_EQ(one[0].name, all[size_t(k)].name) << k;
        // The last row, 2999, repeats a code from row 1. Read alone it must still name that early
        // record, though the reading starts far past it.
        EXPECT_EQ(one[0].error, all[size_t(k)].error) << k;
        EXPECT_EQ(one[0].action, all[size_t(k)].action) << k;
    }
    // The 2991 rows without an error are all new, as the catalogue starts empty.
    EXPECT_EQ(service.apply(p), (ImportResult{n - 9, 0, 9}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT name FROM products WHERE code = 'R-2998'")).toString(),
              QStringLiteral("Item 2998"));
}

// A file changed between its preview and the import is not written from: the rows it would
// read are no longer the ones the user saw.
TEST_F(CatalogImportTest, AFileChangedAfterItsPreviewIsNotImported)
{
    const QString path = writeFile(QStringLiteral("edit.csv"), "code,name\nA-1,One\nA-2,Two\n");
    CatalogImportService service;
    const ImportPreview p = service.preview(path);
    // Only a row is added at the end and the first two stay the same, yet the preview no longer
    // stands for this file.
    writeFile(QStringLiteral("edit.csv"), "code,name\nA-1,One\nA-2,Two\nA-3,Three\n");
    // A try block rather than EXPECT_THROW, since the message matters too: another AppError, from
    // the database for instance, must not pass for this refusal.
    try {
        service.apply(p);
        FAIL() << "a changed file was imported";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), CatalogImportService::kFileChanged);
    }
    // Zero shows that the refusal comes before the first write: A-1 and A-2 were unchanged in the
    // file and still were not added.
    EXPECT_EQ(count(QStringLiteral("products")), 0);
}

TEST_F(CatalogImportTest, UpdatesBringRetiredProductsBackAndMappingsOverrideHeaders)
{
    const qint64 id = addProduct(QStringLiteral("R-1"), QStringLiteral("Retired"));
    // The deleted product's row stays in the table and keeps its code, so R-1 is met again as an
    // update and not as an add.
    ProductRepository().deleteProduct(id);
    // Headers nobody would guess; the user's mapping says what they are.
    const QString path = writeFile(QStringLiteral("odd.tsv"), "A\tB\tC\nR-1\tBack Again\t30\nX-9\tNew One\t5\n");
    CatalogImportService service;
    const ImportPreview guessed = service.preview(path);
    EXPECT_TRUE(guessed.mappingUnsure) << "no known column at all";
    EXPECT_FALSE(CatalogImportService::hasAnyColumn(guessed.mapping));
    // Fields map to zero-based columns. Given to preview, this takes the place of header matching,
    // but the first line still counts as headers: "A, B, C" shows up neither as a product nor as a
    // skip.
    ColumnMapping m;
    m[ImportField::Code] = 0;
    m[ImportField::Name] = 1;
    m[ImportField::Price] = 2;
    const ImportPreview p = service.preview(path, m);
    EXPECT_EQ(service.apply(p), (ImportResult{1, 1, 0}));
    // Looked up by id and not by code, to show that the old row itself came back rather than a new
    // one with the same code.
    const Row back = *db().queryOne(QStringLiteral("SELECT name, selling_price, is_active FROM products WHERE id = ?"), {id});
    EXPECT_EQ(back.value(QStringLiteral("name")).toString(), QStringLiteral("Back Again"));
    EXPECT_EQ(back.value(QStringLiteral("selling_price")).toDouble(), 30.0);
    EXPECT_EQ(back.value(QStringLiteral("is_active")).toInt(), 1);
}

TEST_F(CatalogImportTest, FailedWriteLeavesTheCatalogueAsItWas)
{
    const QString path = writeFile(QStringLiteral("two.csv"), "code,name\nA-1,One\nA-2,Two\n");
    CatalogImportService service;
    // The catalogue is empty at this point, so both rows are previewed as adds.
    const ImportPreview p = service.preview(path);
    // A-2 appears between the preview and the import (another device's merge) and a trigger
    // refuses changes to it: the second write fails and the first one is rolled back with it.
    addProduct(QStringLiteral("A-2"), QStringLiteral("Taken"));
    // The trigger fires on updates alone, so adding A-1 succeeds and A-2, by now in the catalogue,
    // fails as an update. In SQLite, RAISE(ABORT) undoes just the statement that failed and leaves
    // the transaction open. A-1 therefore goes away only if the import rolls back all its writes
    // together.
    db().executeScript(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON products BEGIN "
                                      "SELECT RAISE(ABORT, 'locked'); END"));
    EXPECT_THROW(service.apply(p), AppError);
    // The one product left is the A-2 that the test added itself.
    EXPECT_EQ(count(QStringLiteral("products")), 1);
}

TEST_F(CatalogImportTest, ExportImportsBackUnchanged)
{
    addProduct(QStringLiteral("C-1"), QStringLiteral("Plain"), QStringLiteral("General"), 8.0, 12.5, 100);
    addProduct(QStringLiteral("C-2"), QStringLiteral("Comma, \"Quoted\"\nTwo lines"), QStringLiteral("Snacks; Sweet"),
               0.1, 1000000.0, 0);
    // The code, name and category begin with =, - and @, which spreadsheets may take for a
    // formula. 1.005 and 2.675 have three decimals, so an export that rounded to two would not
    // come back equal.
    addProduct(QStringLiteral("=SUM(A1)"), QStringLiteral("-Minus first"), QStringLiteral("@home"), 1.005, 2.675, 7);
    // The double space and the one at the end must survive, so the import may not trim or squeeze
    // names.
    addProduct(QStringLiteral("C-4"), QString::fromUtf8("Pi\xC3\xB1" "a  spaced "), QStringLiteral("Prutas"), 0, 0, 3);
    // Turns the catalogue into one comparable text a product. Rows are ordered by code and ids are
    // left out, as products added again may get other ids.
    const auto snapshot = [] {
        QStringList rows;
        db().forEachRow(QStringLiteral("SELECT code, name, category, capital_price, selling_price, stock_quantity "
                                       "FROM products ORDER BY code"),
                        {}, [&rows](const Row& r) {
                            QStringList cells;
                            for (auto it = r.cbegin(); it != r.cend(); ++it)
                                cells << it.value().toString();
                            rows << cells.join(QLatin1Char('|'));
                        });
        return rows;
    };
    const QStringList before = snapshot();
    const QString path = QDir(testHome()).filePath(QStringLiteral("export.csv"));
    EXPECT_EQ(SpreadsheetExportService().exportCatalogCsv(path), 4);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF" "Code,Name,Category,Capital,Price,Stock\r\n"));
    // The apostrophe is there for the spreadsheet program. The comparison after the import shows
    // that it is taken off again and does not end up in the code.
    EXPECT_TRUE(text.contains("'=SUM(A1)")) << "a formula is written as text";
    // A million must be written out in digits, not in a form such as 1e+06.
    EXPECT_TRUE(text.contains(",1000000,")) << text.toStdString();

    // Into an empty catalogue: every product comes back as it was.
    freshDatabase();
    CatalogImportService service;
    EXPECT_EQ(service.apply(service.preview(path)), (ImportResult{4, 0, 0}));
    EXPECT_EQ(snapshot(), before);
    // Over itself: every row an update, nothing changes.
    EXPECT_EQ(service.apply(service.preview(path)), (ImportResult{0, 4, 0}));
    EXPECT_EQ(snapshot(), before);
}

} // namespace
} // namespace tavrin::test
