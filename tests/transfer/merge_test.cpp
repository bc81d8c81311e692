/*
 * Merges bundles into a target database and checks which rows are added, matched, updated or
 * dropped, and that a merge that fails or is cancelled leaves nothing behind. Bundles come from
 * exporting a filled source shop or from hand-written JSON and media packed by the fixture. They
 * go through the importer, and the target is then read back by SQL, by the result's counters or as
 * a dump of whole tables. Store and payment settings lie outside both databases and are shared by
 * the two sides, so tests that use them save the local values after the export. The last test
 * checks the id map alone, without a database.
 */
#include "bundle_fixture.h"
#include "features/data_transfer/services/bundle_row_applier.h"

namespace tavrin::test {
namespace {

// Two ways to compare serve two purposes: dump sets source against target, where the same picture
// has different paths, while tableDigest sets the target against its own earlier state.
class MergeTest : public BundleTest {
protected:
    // A small shop in the source database: pictures, partners, links, a rule of each scope,
    // two shifts, three sales (cash, GCash voided, Maya), lines and share logs.
    void buildShop()
    {
        // Needs an empty source database: the script further down writes product, partner, shift
        // and sale ids as plain numbers and counts on them starting at 1.
        SqliteDatabase& db = source();
        // The slash and the space in this code cannot go into a picture's file name as they are,
        // which the round trip test checks through the name prod_A_B_1.jpg.
        const qint64 p1 = addProduct(db, QStringLiteral("A/B 1"), picture(QStringLiteral("one.jpg"), "ONE"),
                                     QStringLiteral("Cola"));
        const qint64 p2 = addProduct(db, QStringLiteral("P2"), picture(QStringLiteral("two"), "TWO"));
        // No file is made at this path, so the shop has a product whose picture is missing: three
        // products, but only two pictures to export.
        const qint64 p3 = addProduct(db, QStringLiteral("P3"), dir.filePath(QStringLiteral("missing.png")));
        // Sets values that differ from an ordinary product's, so a merge that dropped these
        // columns and fell back to defaults would show up in the dump.
        db.execute(QStringLiteral("UPDATE products SET description = 'cold', is_active = 0 WHERE id = ?"), {p3});
        // Ana has no notes and Ben has no contact. The nulls have to come back as nulls, not as
        // empty texts.
        const qint64 ana = db.insert(QStringLiteral("partners"), {{QStringLiteral("name"), QStringLiteral("Ana")},
                                                                   {QStringLiteral("contact"), QStringLiteral("0917")},
                                                                   {QStringLiteral("notes"), QVariant()},
                                                                   {QStringLiteral("is_active"), 1}});
        const qint64 ben = db.insert(QStringLiteral("partners"), {{QStringLiteral("name"), QStringLiteral("Ben")},
                                                                   {QStringLiteral("contact"), QVariant()},
                                                                   {QStringLiteral("notes"), QStringLiteral("n")},
                                                                   {QStringLiteral("is_active"), 1}});
        db.execute(QStringLiteral("INSERT INTO partner_products (partner_id, product_id) VALUES (?, ?), (?, ?)"),
                   {ana, p1, ben, p2});
        // Two GLOBAL rules of one partner that differ only in their calculation: both must survive.
        const char* rules[][4] = {{"GLOBAL", nullptr, nullptr, "PERCENTAGE"},
                                  {"GLOBAL", nullptr, nullptr, "FIXED_OVERALL"},
                                  {"PARTNER_PRODUCTS", nullptr, nullptr, "FIXED"},
                                  {"CATEGORY", nullptr, "Snacks", "PERCENTAGE_REVENUE"},
                                  {"PRODUCT", "p2", nullptr, "FIXED_OVERALL"}};
        // The second column is only a marker: its text is not read, and any value that is not null
        // stands for the id p2. The third column is the category name itself.
        for (const auto& r : rules)
            db.insert(QStringLiteral("profit_sharing_rules"),
                      {{QStringLiteral("partner_id"), ana},
                       {QStringLiteral("rule_scope"), QString::fromLatin1(r[0])},
                       {QStringLiteral("target_id"), r[1] ? QVariant(p2) : QVariant()},
                       {QStringLiteral("category_name"), r[2] ? QVariant(QString::fromLatin1(r[2])) : QVariant()},
                       {QStringLiteral("calculation_type"), QString::fromLatin1(r[3])},
                       {QStringLiteral("share_value"), 12.5},
                       {QStringLiteral("is_active"), 1}});
        // The amounts fit together. Sale 1 is 3 × 12.5 = 37.5 with a cost of 3 × 8.25 = 24.75, so
        // the profit is 12.75, and 12.5 % of that is the logged share of 1.59. Shift 1 expects 500
        // + 37.5 = 537.5, and 540 counted gives the difference of 2.5.
        db.executeScript(QStringLiteral(
            "INSERT INTO shifts (cashier_name, starting_cash, expected_cash, actual_cash, cash_difference, status, "
            "opened_at, closed_at, notes) VALUES "
            "('Ana', 500, 537.5, 540, 2.5, 'CLOSED', '2026-03-14T08:00:00.000', '2026-03-14T17:00:00.000', NULL),"
            "('Ben', 300, 300, NULL, NULL, 'OPEN', '2026-03-15T08:00:00.000', NULL, 'late');"
            "INSERT INTO sales (invoice_number, shift_id, customer_name, priority_number, subtotal, discount_amount, "
            "total_amount, total_cost, net_profit, payment_method, amount_tendered, change_amount, status, created_at) "
            "VALUES ('INV-20260314-0001', 1, NULL, 3, 37.5, 0, 37.5, 24.75, 12.75, 'CASH', 50, 12.5, 'COMPLETED', "
            "'2026-03-14T09:00:00.000'),"
            "('INV-20260314-0002', 1, 'Lito', NULL, 25, 0, 25, 16.5, 8.5, 'GCASH', 25, 0, 'VOIDED', "
            "'2026-03-14T10:00:00.000'),"
            "('INV-20260315-0001', 2, NULL, NULL, 12.5, 1, 11.5, 8.25, 3.25, 'MAYA', 11.5, 0, 'COMPLETED', "
            "'2026-03-15T09:00:00.000');"
            "INSERT INTO sale_items (sale_id, product_id, product_code, product_name, unit_capital, unit_price, "
            "quantity, line_subtotal, line_cost, line_profit) VALUES "
            "(1, 1, 'A/B 1', 'Cola', 8.25, 12.5, 3, 37.5, 24.75, 12.75),"
            "(2, 2, 'P2', 'Item', 8.25, 12.5, 2, 25, 16.5, 8.5),"
            "(3, 2, 'P2', 'Item', 8.25, 12.5, 1, 12.5, 8.25, 4.25);"
            "INSERT INTO profit_sharing_logs (sale_item_id, partner_id, share_amount, calculation_details, "
            "created_at) VALUES (1, 1, 1.59, 'GLOBAL 12.5%', '2026-03-14T09:00:00.000'),"
            "(3, 2, 0.5, NULL, '2026-03-15T09:00:00.000');"));
    }

    // Every row of every table, with pictures compared by content.
    static std::vector<QString> dump(SqliteDatabase& db)
    {
        std::vector<QString> out;
        for (const char* table : {"products", "partners", "partner_products", "profit_sharing_rules", "shifts",
                                  "sales", "sale_items", "profit_sharing_logs"}) {
            // Rows are read in id order with the id included, so two dumps are equal only if the
            // ids agree too. Source and target can match this way because the target starts empty
            // and hands out the same ids.
            for (Row row : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
                // The path is replaced by the file's bytes, since each database points into its
                // own media folder. A file that cannot be opened becomes null and so equals a row
                // without a picture.
                if (row.contains(QStringLiteral("image_path")) && !row.value(QStringLiteral("image_path")).isNull()) {
                    QFile f(row.value(QStringLiteral("image_path")).toString());
                    row.insert(QStringLiteral("image_path"),
                               f.open(QIODevice::ReadOnly) ? QVariant(f.readAll()) : QVariant());
                }
                QString line = QString::fromLatin1(table);
                // The type name is part of the text so that values which print alike still differ:
                // an empty text against null, or the whole number 1 against the real number 1.
                for (auto it = row.begin(); it != row.end(); ++it)
                    line += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char('/')
                            + QString::fromLatin1(it.value().typeName() ? it.value().typeName() : "null");
                out.push_back(line);
            }
        }
        return out;
    }

    // Settings are left out unless a test asks for them, so most merges touch only rows and
    // pictures.
    MergeImportResult merge(const QByteArray& bundle, bool settings = false)
    {
        return importer().mergeImportBundle(bundle, settings);
    }

    // Runs a merge expected to fail with `message`; the target's rows must not change.
    void expectRejected(const QByteArray& bundle, const QString& message, const char* what = "")
    {
        // The digest is taken just before the merge, so a test can put its own rows in the target
        // first and have them guarded.
        const QByteArray before = tableDigest(*target);
        try {
            // Settings are switched on so that the import takes its fullest path before it fails.
            // Only AppError is caught; an exception of another type fails the test.
            merge(bundle, true);
            ADD_FAILURE() << what << ": merged";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), message) << what;
        }
        EXPECT_EQ(tableDigest(*target), before) << what;
        // Demands an empty folder, not an unchanged one, so a test must not place pictures in the
        // target's media folder before calling this. Hidden files count, which covers staged
        // pictures.
        EXPECT_TRUE(QDir(targetMedia).entryList(QDir::Files | QDir::Hidden).isEmpty()) << what;
    }
};

TEST_F(MergeTest, RoundTripIntoEmptyDatabaseReproducesEveryRowAndPicture)
{
    buildShop();
    const ExportBundleResult bundle = exporter().exportBundle(TransferScope::full, false);
    const MergeImportResult r = merge(bundle.bytes);
    // The numbers are pairs of added and already present for products, partners, rules, shifts and
    // sales, then the pictures and the settings flag. Only 2 pictures arrive for 3 products
    // because the third has no file.
    EXPECT_EQ(r, (MergeImportResult{3, 0, 2, 0, 5, 0, 2, 0, 3, 0, 2, false}));

    // The missing picture stays missing; every other value is the source's, picture bytes too.
    EXPECT_EQ(dump(*target), dump(source()));
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT image_path FROM products WHERE code = 'A/B 1'")).toString(),
              QDir(targetMedia).filePath(QStringLiteral("prod_A_B_1.jpg")));
}

TEST_F(MergeTest, SecondMergeUpdatesAndMatchesButAddsNothing)
{
    buildShop();
    const QByteArray bundle = exporter().exportBundle(TransferScope::full, false).bytes;
    merge(bundle);
    const auto firstRows = dump(*target);
    const MergeImportResult again = merge(bundle);
    // Every pair has swapped sides against the first merge. The pictures count as 2 again, because
    // they are imported anew even when their products already exist.
    EXPECT_EQ(again, (MergeImportResult{0, 3, 0, 2, 0, 5, 0, 2, 0, 3, 2, false}));
    // Equal ids show that rows were updated in place and not deleted and added again. Sale lines,
    // logs and partner links have no counter, so a doubled one would be noticed only here.
    EXPECT_EQ(dump(*target), firstRows);
}

TEST_F(MergeTest, CodeMatchedUnderAnotherIdTakesTheReferences)
{
    // X gets id 4 in the target, while the bundle calls it 1, which is L1 here. A reference copied
    // without mapping would therefore land on L1 and be caught.
    for (const char* code : {"L1", "L2", "L3", "X"})
        addProduct(*target, QString::fromLatin1(code), QStringLiteral("/local/x.png"), QStringLiteral("Local"));
    // Each list mixes rows that can be mapped with rows that cannot: products 99, 42 and 55 and
    // partners 8 and 3 are not in the bundle. The padded code " X " and the lower-case "ana" must
    // still find their local rows.
    const ordered_json data = ordered_json::parse(R"({
      "products":[{"id":1,"code":" X ","name":"Bundle X","selling_price":20,"stock_quantity":3.9}],
      "partners":[{"id":7,"name":"ana","contact":"  ","notes":"new notes","is_active":1}],
      "partner_products":[{"id":1,"partner_id":7,"product_id":1},{"id":2,"partner_id":7,"product_id":99}],
      "profit_sharing_rules":[
        {"id":1,"partner_id":7,"rule_scope":"PRODUCT","target_id":1,"calculation_type":"FIXED","share_value":2},
        {"id":2,"partner_id":7,"rule_scope":"PRODUCT","target_id":42,"calculation_type":"FIXED","share_value":3},
        {"id":3,"partner_id":7,"rule_scope":"CATEGORY","target_id":42,"category_name":"Snacks","share_value":4},
        {"id":4,"partner_id":8,"rule_scope":"GLOBAL","share_value":5}],
      "shifts":[{"id":3,"cashier_name":"Ana","starting_cash":100,"opened_at":"2026-03-10T08:00:00.000"}],
      "sales":[{"id":5,"invoice_number":"INV-1","shift_id":3,"total_amount":20,"payment_method":"GCASH"}],
      "sale_items":[{"id":9,"sale_id":5,"product_id":1,"product_code":"X","quantity":2},
                    {"id":10,"sale_id":5,"product_id":55}],
      "profit_sharing_logs":[{"id":1,"sale_item_id":9,"partner_id":7,"share_amount":1.5},
                             {"id":2,"sale_item_id":10,"partner_id":3}]})");
    // The local partner gets id 1 against the bundle's 7, and is inactive with a contact, so that
    // the merge has one value to overwrite and one to keep.
    target->execute(QStringLiteral("INSERT INTO partners (name, contact, notes, is_active) VALUES ('Ana', '0917', NULL, 0)"));

    const MergeImportResult r = merge(bundleOf(data));
    // Three rules out of four are added: the one of partner 8 has no owner to attach to and is
    // dropped without being counted.
    EXPECT_EQ(r, (MergeImportResult{0, 1, 0, 1, 3, 0, 1, 0, 1, 0, 0, false}));

    const Row product = *target->queryOne(QStringLiteral("SELECT * FROM products WHERE code = 'X'"));
    EXPECT_EQ(product.value("id").toLongLong(), 4);
    EXPECT_EQ(product.value("name").toString(), QStringLiteral("Bundle X"));
    // The fraction is cut off, not rounded: 3.9 becomes 3 where rounding would give 4.
    EXPECT_EQ(product.value("stock_quantity").toLongLong(), 3);
    EXPECT_EQ(product.value("category").toString(), QStringLiteral("General"));
    EXPECT_EQ(product.value("image_path").toString(), QStringLiteral("/local/x.png")); // no picture: kept
    EXPECT_EQ(product.value("created_at").toString(), QStringLiteral("2026-03-15T10:00:00.000"));

    const Row partner = *target->queryOne(QStringLiteral("SELECT * FROM partners"));
    // The match ignores case, but the local spelling stays. The blank contact in the bundle does
    // not wipe the local one, while the notes, which have content, replace the null.
    EXPECT_EQ(partner.value("name").toString(), QStringLiteral("Ana"));
    EXPECT_EQ(partner.value("contact").toString(), QStringLiteral("0917"));
    EXPECT_EQ(partner.value("notes").toString(), QStringLiteral("new notes"));
    EXPECT_EQ(partner.value("is_active").toLongLong(), 1);

    // The link to product 99 is dropped, since a link without a product would mean nothing.
    EXPECT_EQ(target->query(QStringLiteral("SELECT partner_id, product_id FROM partner_products")).size(), 1u);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT product_id FROM partner_products")).toLongLong(), 4);
    const Rows rules = target->query(QStringLiteral("SELECT rule_scope, target_id, category_name, calculation_type "
                                                    "FROM profit_sharing_rules ORDER BY id"));
    // A rule on an unknown product is kept with an empty target, unlike a rule of an unknown
    // partner, which is not added at all.
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].value("target_id").toLongLong(), 4);
    EXPECT_TRUE(rules[1].value("target_id").isNull()); // unknown product
    EXPECT_EQ(rules[2].value("target_id").toLongLong(), 42); // other scopes keep their target
    // The bundle's rule gives no calculation type, so the default is stored.
    EXPECT_EQ(rules[2].value("calculation_type").toString(), QStringLiteral("PERCENTAGE"));

    const Rows lines = target->query(QStringLiteral("SELECT * FROM sale_items ORDER BY id"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].value("product_id").toLongLong(), 4);
    EXPECT_EQ(lines[0].value("quantity").toLongLong(), 2);
    // A sale line outlives its product: the unknown product 55 becomes null, the absent code an
    // empty text and the absent quantity 1, so the sale keeps all its lines.
    EXPECT_TRUE(lines[1].value("product_id").isNull());
    EXPECT_EQ(lines[1].value("product_code").toString(), QString());
    EXPECT_EQ(lines[1].value("quantity").toLongLong(), 1);
    // The second log points to a line that was added, so what drops it is partner 3, whom the
    // bundle does not contain.
    EXPECT_EQ(count(*target, QStringLiteral("profit_sharing_logs")), 1);
    const Row sale = *target->queryOne(QStringLiteral("SELECT * FROM sales"));
    EXPECT_EQ(sale.value("status").toString(), QStringLiteral("COMPLETED"));
    EXPECT_EQ(sale.value("change_amount").toDouble(), 0.0);
    // The sale came without a time, so the merge fills in the current one. An exact value can be
    // expected only because the clock stands still during the test.
    EXPECT_EQ(sale.value("created_at").toString(), QStringLiteral("2026-03-15T10:00:00.000"));
}

TEST_F(MergeTest, SalesOfUnknownShiftsAndExistingInvoicesAreSkipped)
{
    // A local shift with id 1 exists, but the bundle's shift map knows only the bundle's shifts.
    target->execute(QStringLiteral("INSERT INTO shifts (cashier_name, starting_cash, status, opened_at) "
                                   "VALUES ('Local', 0, 'OPEN', '2026-03-01T08:00:00.000')"));
    target->execute(QStringLiteral("INSERT INTO sales (invoice_number, shift_id, subtotal, total_amount, total_cost, "
                                   "net_profit, payment_method, amount_tendered, created_at) VALUES "
                                   "('INV-OLD', 1, 1, 1, 1, 0, 'CASH', 1, '2026-03-01T09:00:00.000')"));
    // Only INV-B can be added. INV-A names shift 1, which the bundle does not bring; INV-OLD
    // exists once its spaces are trimmed; the third sale has no invoice number.
    const ordered_json data = ordered_json::parse(R"({
      "shifts":[{"id":2,"cashier_name":"Ana","opened_at":"2026-03-10T08:00:00.000"}],
      "sales":[{"id":1,"invoice_number":"INV-A","shift_id":1,"total_amount":5},
               {"id":2,"invoice_number":" INV-OLD ","shift_id":2,"total_amount":999},
               {"id":3,"invoice_number":"","shift_id":2},
               {"id":4,"invoice_number":"INV-B","shift_id":2,"total_amount":7}],
      "sale_items":[{"id":1,"sale_id":1},{"id":2,"sale_id":2},{"id":3,"sale_id":4},{"id":4}],
      "profit_sharing_logs":[]})");
    const MergeImportResult r = merge(bundleOf(data));
    EXPECT_EQ(r.shiftsAdded, 1);
    EXPECT_EQ(r.salesAdded, 1);
    // Counts only the invoice that already exists. The sales dropped for their shift or their
    // empty number appear in no counter checked here.
    EXPECT_EQ(r.salesSkipped, 1);
    // An existing sale is left as it is and not updated: 1 stays, although the bundle says 999.
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT total_amount FROM sales WHERE invoice_number = 'INV-OLD'")).toDouble(), 1.0);
    EXPECT_EQ(count(*target, QStringLiteral("sale_items")), 1);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT s.invoice_number FROM sale_items i JOIN sales s ON s.id = i.sale_id"))
                  .toString(),
              QStringLiteral("INV-B"));
}

// A code or an invoice twice in one bundle: the second row updates the product made by the
// first and the second sale is skipped, whether the database was empty (matched in memory) or
// not (matched through its indexes).
TEST_F(MergeTest, RepeatedCodeAndInvoiceInOneBundleMatchTheirFirstRow)
{
    // "dup" and "inv-a" differ from the others only in case and must count as new, unlike partner
    // names, which match in any case.
    const ordered_json data = ordered_json::parse(R"({
      "products":[{"id":1,"code":"DUP","name":"First","selling_price":1},
                  {"id":2,"code":"DUP","name":"Second","selling_price":2},
                  {"id":3,"code":"dup","name":"Other case"}],
      "shifts":[{"id":1,"cashier_name":"Ana","opened_at":"2026-03-10T08:00:00.000"}],
      "sales":[{"id":1,"invoice_number":"INV-A","shift_id":1,"total_amount":5},
               {"id":2,"invoice_number":"INV-A","shift_id":1,"total_amount":9},
               {"id":3,"invoice_number":"inv-a","shift_id":1,"total_amount":3}],
      "sale_items":[{"id":1,"sale_id":1,"product_id":2},{"id":2,"sale_id":2,"product_id":1}]})");
    const QByteArray bundle = bundleOf(data);
    for (const bool seeded : {false, true}) {
        SCOPED_TRACE(seeded ? "database with rows" : "empty database");
        // Children go before their parents so that no foreign key is broken on the way. The first
        // round finds nothing to delete; the second clears what the first one merged.
        target->executeScript(QStringLiteral(
            "DELETE FROM sale_items; DELETE FROM sales; DELETE FROM shifts; DELETE FROM products;"));
        // The sale looks up its shift by MAX(id) because the round before has already used ids, so
        // the new shift need not be number 1.
        if (seeded)
            target->executeScript(QStringLiteral(
                "INSERT INTO products (code, name, capital_price, selling_price, stock_quantity, category, "
                "is_active, created_at, updated_at) VALUES ('LOCAL', 'Local', 1, 1, 0, 'General', 1, "
                "'2026-03-01T08:00:00.000', '2026-03-01T08:00:00.000');"
                "INSERT INTO shifts (cashier_name, starting_cash, status, opened_at) "
                "VALUES ('Local', 0, 'OPEN', '2026-03-01T08:00:00.000');"
                "INSERT INTO sales (invoice_number, shift_id, subtotal, total_amount, total_cost, net_profit, "
                "payment_method, amount_tendered, created_at) VALUES ('INV-OLD', (SELECT MAX(id) FROM shifts), "
                "1, 1, 1, 0, 'CASH', 1, '2026-03-01T09:00:00.000');"));
        const MergeImportResult r = merge(bundle);
        // DUP and dup are added, and the second DUP row counts as an update of the first.
        EXPECT_EQ(r.productsAdded, 2);
        EXPECT_EQ(r.productsUpdated, 1);
        EXPECT_EQ(r.salesAdded, 2);
        EXPECT_EQ(r.salesSkipped, 1);
        // Products and sales settle a repeat in opposite ways: the later product row wins, while
        // the first sale stands, so its total remains 5 and not 9.
        EXPECT_EQ(target->scalar(QStringLiteral("SELECT name FROM products WHERE code = 'DUP'")).toString(),
                  QStringLiteral("Second"));
        EXPECT_EQ(target->scalar(QStringLiteral("SELECT total_amount FROM sales WHERE invoice_number = 'INV-A'"))
                      .toDouble(),
                  5.0);
        // Both lines of the bundle's first sale's id land on the one product "DUP".
        EXPECT_EQ(target->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_items i JOIN products p ON "
                                                "p.id = i.product_id WHERE p.code = 'DUP'"))
                      .toLongLong(),
                  1);
    }
}

TEST_F(MergeTest, CatalogWithSettingsReplacesBrandingAndClearsMissingPaymentKeys)
{
    addProduct(source(), QStringLiteral("P1"));
    StoreSettingsService::save({.storeName = QStringLiteral("Bundle Shop"), .tagline = QStringLiteral("Fresh"), .logoPath = picture(QStringLiteral("logo.png"), "LOGO"), .phone = QStringLiteral("0917"), .address = QStringLiteral("Market St"), .priorityResetLimit = 50, .currentPriorityNumber = 0});
    PaymentSettingsService::save({QStringLiteral("G"), QStringLiteral("1"), QStringLiteral("g://"), QStringLiteral("M"), QStringLiteral("2"), QStringLiteral("maya://x")});
    // Gives the source a shift that a catalog-only export has to leave out; the sum of added
    // shifts and sales below proves that it did.
    source().execute(QStringLiteral("INSERT INTO shifts (cashier_name, starting_cash, status, opened_at) "
                                    "VALUES ('Ana', 0, 'OPEN', '2026-03-01T08:00:00.000')"));
    const QByteArray bundle = exporter().exportBundle(TransferScope::catalogOnly, true).bytes;

    // After the export the shared settings still hold the bundle's values. They have to be
    // replaced by local ones here, or the checks below would pass even if the merge applied
    // nothing.
    freshSettings();
    StoreSettingsService::save({.storeName = QStringLiteral("Local"), .tagline = QStringLiteral("Old"), .logoPath = {}, .phone = {}, .address = {}, .priorityResetLimit = 7, .currentPriorityNumber = 0});
    const MergeImportResult r = merge(bundle, true);
    EXPECT_EQ(r.shiftsAdded + r.salesAdded, 0);
    EXPECT_TRUE(r.settingsApplied);
    // The one picture is the store's logo, as P1 was added without one.
    EXPECT_EQ(r.mediaImported, 1);
    const OrderedMap store = StoreSettingsService::load().toMap();
    EXPECT_EQ(store.value(QStringLiteral("storeName")).toString(), QStringLiteral("Bundle Shop"));
    EXPECT_EQ(store.value(QStringLiteral("tagline")).toString(), QStringLiteral("Fresh"));
    // The path from the source would point into another shop's folder, so the setting must name
    // the imported copy in the target's media folder.
    EXPECT_EQ(store.value(QStringLiteral("logoPath")).toString(), QDir(targetMedia).filePath(QStringLiteral("store_logo.png")));
    EXPECT_EQ(store.value(QStringLiteral("priorityResetLimit")).toInt(), 50);

    // A payment block without "mayaQrData" clears it; a store block without the limit keeps it.
    const ordered_json data = ordered_json::parse(R"({"storeSettings":{"storeName":"Again"},
        "paymentSettings":{"gcashName":"G2","gcashNumber":"1","gcashQrData":"g","mayaName":"M","mayaNumber":"2"}})");
    EXPECT_TRUE(merge(bundleOf(data), true).settingsApplied);
    EXPECT_EQ(PaymentSettingsService::load().toMap().value(QStringLiteral("mayaQrData")).toString(), QString());
    EXPECT_EQ(StoreSettingsService::load().toMap().value(QStringLiteral("priorityResetLimit")).toInt(), 50);
    // A store block changes only the keys it has: the name becomes "Again", while the tagline of
    // the first merge stays.
    EXPECT_EQ(StoreSettingsService::load().toMap().value(QStringLiteral("tagline")).toString(), QStringLiteral("Fresh"));
    // Without importSettings nothing is applied.
    EXPECT_FALSE(merge(bundleOf(data), false).settingsApplied);
}

TEST_F(MergeTest, KeysInAnotherOrderMergeTheSame)
{
    buildShop();
    const QByteArray bundle = exporter().exportBundle(TransferScope::full, false).bytes;
    // The ordered JSON type keeps keys as they stand in the file. One that sorts its keys would
    // undo the reversal below.
    ordered_json data = entryJson(bundle, "data.json");
    ordered_json reversed = ordered_json::object();
    // Only the top-level lists change places; the rows inside each list keep their order. Lists
    // that refer to others now come before the lists they need, so ids cannot be mapped in one
    // pass in file order.
    for (auto it = data.rbegin(); it != data.rend(); ++it)
        reversed[it.key()] = it.value();
    std::vector<std::pair<std::string, QByteArray>> media;
    // rfind with position 0 tests for a prefix. It picks out the pictures, because data.json is
    // rebuilt from the reversed object.
    for (const auto& [name, bytes] : unzip(bundle))
        if (name.rfind("media/", 0) == 0)
            media.emplace_back(name, bytes);
    const MergeImportResult r = merge(bundleOf(reversed, media));
    EXPECT_EQ(r, (MergeImportResult{3, 0, 2, 0, 5, 0, 2, 0, 3, 0, 2, false}));
    EXPECT_EQ(dump(*target), dump(source()));
}

TEST_F(MergeTest, WrongTypesFailWholeAndLeaveNothing)
{
    // Gives the target a row that a badly undone merge could damage, so the digests compare more
    // than empty tables.
    addProduct(*target, QStringLiteral("KEEP"));
    // Several cases place a sound product before the bad value, so failing late must still undo
    // what came first. In the last case the raw string keeps the backslash: the JSON holds the
    // invalid escape \x, not a byte of value 255.
    const struct {
        const char* json;
        QString message;
    } cases[] = {
        {R"({"products":[{"code":"A","stock_quantity":"abc"}]})",
         QStringLiteral("Invalid .tvrn file: \"stock_quantity\" in \"products\" is not a number.")},
        {R"({"products":[{"code":5}]})", QStringLiteral("Invalid .tvrn file: \"code\" in \"products\" is not a text.")},
        {R"({"products":[{"code":"A"}],"sales":[{"invoice_number":"I","shift_id":"1"}]})",
         QStringLiteral("Invalid .tvrn file: \"shift_id\" in \"sales\" is not a number.")},
        {R"({"products":[{"code":"A","capital_price":{"x":1}}]})",
         QStringLiteral("Invalid .tvrn file: \"capital_price\" in \"products\" is not a single value.")},
        {R"({"products":[{"code":"A","is_active":true}]})",
         QStringLiteral("Invalid .tvrn file: \"is_active\" in \"products\" is not a number.")},
        {R"({"products":[{"code":"A","stock_quantity":1e300}]})",
         QStringLiteral("Invalid .tvrn file: \"stock_quantity\" in \"products\" is not a number.")},
        {R"({"products":{"code":"A"}})", QStringLiteral("Invalid .tvrn file: \"products\" is not a list.")},
        {R"({"products":[{"code":"A"},7]})", QStringLiteral("Invalid .tvrn file: a row of \"products\" is not an object.")},
        {R"([1,2])", BundleLimits::kDataNotObjectMessage},
        {R"({"products":[{"code":"A"}],)", BundleLimits::kDataUnreadableMessage},
        {R"({"products":[{"code":"A","name":"\xff"}]})", BundleLimits::kDataUnreadableMessage},
    };
    for (const auto& c : cases) {
        // The picture stands before data.json in the archive, so it may already be staged when the
        // rows fail; expectRejected then requires the media folder to be empty.
        const QByteArray bundle = makeZip({{"manifest.json", "{}"}, {"media/pic.png", "PIC"}, {"data.json", c.json}});
        expectRejected(bundle, c.message, c.json);
    }
}

TEST_F(MergeTest, FailureHalfwayThroughTheSalesRollsEverythingBack)
{
    buildShop();
    const QByteArray bundle = exporter().exportBundle(TransferScope::full, true).bytes;
    // Shares its code with a product of the bundle, so the merge also updates a local row before
    // it fails. The rollback has to restore old values, not only remove new rows.
    addProduct(*target, QStringLiteral("A/B 1"), QVariant(), QStringLiteral("Local name"));
    StoreSettingsService::save({.storeName = QStringLiteral("Local"), .tagline = {}, .logoPath = {}, .phone = {}, .address = {}, .priorityResetLimit = StoreSettingsService::load().priorityResetLimit, .currentPriorityNumber = 0});
    // The database refuses the second sale.
    target->executeScript(QStringLiteral(
        "CREATE TRIGGER refuse_second_sale BEFORE INSERT ON sales WHEN (SELECT COUNT(*) FROM sales) >= 1 "
        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    // The trigger lets the first sale in while the table is empty and refuses the next, when the
    // count is 1. Its text must reach the user behind the general message.
    expectRejected(bundle, QStringLiteral("The bundle could not be saved: disk trouble"));
    // Settings are not rows of the target, so the digest in expectRejected does not cover them and
    // they need a check of their own.
    EXPECT_EQ(StoreSettingsService::load().toMap().value(QStringLiteral("storeName")).toString(), QStringLiteral("Local"));
}

TEST_F(MergeTest, AYearsMergeCancelledHalfwayChangesNothingAndFinishesWholeOtherwise)
{
    buildShop();
    addYear(source(), 1);
    const QString file = dir.filePath(QStringLiteral("year.tvrn"));
    exporter().exportBundleToFile(file, TransferScope::full, true);
    addProduct(*target, QStringLiteral("LOCAL"), QVariant(), QStringLiteral("Local name"));
    StoreSettingsService::save({.storeName = QStringLiteral("Local"), .tagline = {}, .logoPath = {}, .phone = {}, .address = {}, .priorityResetLimit = StoreSettingsService::load().priorityResetLimit, .currentPriorityNumber = 0});
    const QByteArray before = tableDigest(*target);
    const auto mediaFiles = [this] { return QDir(targetMedia).entryList(QDir::Files | QDir::Hidden); };
    // The folder is compared with its earlier listing, hidden files included, so staged pictures
    // left by the cancelled run would show.
    const QStringList mediaBefore = mediaFiles();

    CancelToken token;
    qint64 reports = 0;
    qint64 lastDone = -1;
    // Cancels from inside the progress callback at the first report of half or more: with a total
    // of 1000, at 500. A total of 0 would cancel at the first report, which the check on the
    // number of reports would reveal.
    TaskControl halfway(token, [&](qint64 done, qint64 total) {
        ++reports;
        lastDone = done;
        if (done * 2 >= total)
            token.cancel();
    });
    EXPECT_THROW(importer().mergeImportBundleFile(file, true, halfway), CancelledError);
    EXPECT_GT(reports, 2) << "the merge was cancelled before it got going";
    EXPECT_GT(lastDone, 0);
    EXPECT_EQ(tableDigest(*target), before) << "a cancelled merge left rows behind";
    EXPECT_EQ(mediaFiles(), mediaBefore) << "a cancelled merge left pictures or staging behind";
    EXPECT_EQ(StoreSettingsService::load().toMap().value(QStringLiteral("storeName")).toString(), QStringLiteral("Local"));

    // Left alone, the same merge brings every sale and ends at 100 %.
    std::pair<qint64, qint64> last{-1, -1};
    TaskControl watching({}, [&](qint64 done, qint64 total) { last = {done, total}; });
    const MergeImportResult r = importer().mergeImportBundleFile(file, true, watching);
    // These are the 3 sales of buildShop and 7300 from addYear. The number also shows that the
    // cancelled run left no invoice, because that one would be skipped now.
    EXPECT_EQ(r.salesAdded, 7303);
    // Both values start at -1 and would be equal even if no progress was ever reported, so the
    // total must first be shown to be positive.
    EXPECT_GT(last.second, 0);
    EXPECT_EQ(last.first, last.second);
    EXPECT_TRUE(r.settingsApplied);
}

TEST_F(MergeTest, ADamagedPictureFailsTheWholeMergeWhileRowsAreApplied)
{
    // Pictures are written beside the rows; one that turns out damaged fails the merge whole.
    addProduct(*target, QStringLiteral("KEEP"));
    // Letters from a fixed pseudo-random sequence compress poorly, so the packed picture stays
    // well over 100 KB and the bytes damaged below lie inside its data.
    QByteArray picture;
    quint32 seed = 7;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        picture.append(char('a' + (seed >> 16) % 26));
    }
    QByteArray bundle = makeZip({{"manifest.json", "{}"},
                                 {"media/a.png", "A"},
                                 {"media/big.png", picture},
                                 {"data.json", R"({"products":[{"code":"N1","image_path":"media/a.png"}]})"}});
    // The first occurrence of the name is in the entry's local header; the directory at the end of
    // the archive repeats it.
    const qsizetype at = bundle.indexOf("media/big.png");
    ASSERT_GT(at, 0);
    // Flips 400 bytes well behind the header. Headers and directory stay intact, so the archive
    // opens normally and the damage appears only when this picture is read.
    for (qsizetype i = at + 2000; i < at + 2400; ++i)
        bundle[i] = char(~bundle[i]);
    // No product uses the damaged picture, and the one that is used is sound, yet the whole merge
    // has to fail.
    expectRejected(bundle, BundleLimits::kDamagedMessage);
}

TEST_F(MergeTest, HostileMediaNamesStayInsideTheMediaFolder)
{
    // The names try parent folders, backslashes, drive letters, control characters, device names,
    // a trailing dot and a name that is too long, along with entries outside media/. A name is cut
    // to its last segment after a slash and dropped if that segment is not a plain file name.
    const std::vector<std::pair<std::string, QByteArray>> media = {
        {"media/..", "A"}, {"media/.", "B"}, {"media/x\\..\\..\\evil.dll", "C"}, {"media/C:evil", "D"},
        {"media/", "E"}, {"media/bell\x07.png", "F"}, {"media/" + std::string(300, 'n') + ".png", "G"},
        {"media/CON.png", "H"}, {"media/lpt1", "I"}, {"media/trailing.", "J"}, {"media/../escape.png", "K"},
        {"media/sub/../../up.png", "L"}, {"media/ok.png", "OK"}, {"media/deep/dir/nested.png", "NESTED"},
        {"../outside.png", "M"}, {"/abs.png", "N"},
    };
    // JSON turns each double backslash into one, so the path of P2 is exactly the name of the
    // refused entry.
    const ordered_json data = ordered_json::parse(R"({"products":[
        {"id":1,"code":"P1","image_path":"media/ok.png"},
        {"id":2,"code":"P2","image_path":"media/x\\..\\..\\evil.dll"},
        {"id":3,"code":"P3","image_path":"media/../escape.png"}]})");
    const MergeImportResult r = merge(bundleOf(data, media));
    EXPECT_EQ(r.mediaImported, 4); // each under its last segment: ok, nested, escape, up
    QStringList files = QDir(targetMedia).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("escape.png"), QStringLiteral("nested.png"), QStringLiteral("ok.png"),
                                  QStringLiteral("up.png")}));
    // Checks the test's top folder as well, where a name that climbed out of the media folder
    // could have landed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outside.png"))));
    // A refused picture costs the product only its image: the row is still added, with no path.
    EXPECT_TRUE(target->scalar(QStringLiteral("SELECT image_path FROM products WHERE code = 'P2'")).isNull());
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT image_path FROM products WHERE code = 'P1'")).toString(),
              QDir(targetMedia).filePath(QStringLiteral("ok.png")));
}

TEST(MediaNameTest, OnlyPlainFileNamesAreSafe)
{
    // A device name counts only as the whole part before the dot: "console" merely begins with
    // one, and COM10 is not reserved, while COM1 is.
    for (const char* ok : {"ok.png", "prod_A_B_1.JPG", "store_logo.png", "a b.png", "console.png", "COM10.png", ".hidden"})
        EXPECT_TRUE(DataBundleService::isSafeMediaFileName(QString::fromUtf8(ok))) << ok;
    // Covers characters that Windows forbids in names, its device names in any case and with any
    // extension, and endings in a dot or space, which Windows would strip.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:evil", "x\tz", "nul", "NUL.txt", "con", "Aux.png",
                            "com1", "LPT9.log", "trail.", "trail ", "a*b", "a?b", "a|b", "a<b", "a\"b", "\x7f"})
        EXPECT_FALSE(DataBundleService::isSafeMediaFileName(QString::fromUtf8(bad))) << bad;
    // The longest name allowed is 200 characters; 201 is one too many.
    EXPECT_FALSE(DataBundleService::isSafeMediaFileName(QString(201, QLatin1Char('a'))));
    EXPECT_TRUE(DataBundleService::isSafeMediaFileName(QString(200, QLatin1Char('a'))));
}

TEST_F(MergeTest, BundlesPastTheBoundsAreRejectedBeforeAnythingIsWritten)
{
    // 64 MB of zeros deflate to about 64 KB; refused for what they are at the first byte.
    const QByteArray zeros(64 << 20, '\0');
    expectRejected(makeZip({{"manifest.json", "{}"}, {"media/a.png", "A"}, {"data.json", zeros}}),
                   BundleLimits::kDataUnreadableMessage, "bomb");
    expectRejected(makeZip({{"manifest.json", "{}"}, {"media/a.png", "A"}}), BundleLimits::kMissingDataMessage,
                   "no data");
    // The text starts with the real signature of a zip entry, so a check of the first four bytes
    // alone would not be enough to refuse it.
    expectRejected(QByteArray("PK\x03\x04 broken"), BundleLimits::kNotZipMessage, "not a zip");
    // Deeply nested JSON inside a row costs nothing and is refused.
    const QByteArray deep = "{\"products\":[{\"code\":\"A\",\"x\":" + QByteArray(100000, '[') + "}]}";
    // The 100000 brackets are not closed, so reading on to the end would give the message for
    // unreadable data. Getting the one for depth shows that the parser stops at its limit.
    expectRejected(makeZip({{"manifest.json", "{}"}, {"data.json", deep}}), BundleLimits::kDataTooDeepMessage, "deep");
}

TEST_F(MergeTest, MissingAndNullListsAreEmpty)
{
    // A null list counts as an absent one, and the unknown key with nested values is passed over
    // without an error.
    const MergeImportResult r = merge(bundleOf(ordered_json::parse(R"({"products":null,"other":{"a":[1,2]}})")));
    EXPECT_EQ(r, MergeImportResult{});
}

} // namespace
} // namespace tavrin::test

TEST(IdMapTest, DenseAndSparseIdsBothMapAndTheLastWins)
{
    tavrin::bundle_merge_detail::IdMap map;
    // Ids that run on from 1 are the usual case in a bundle, and 5000 of them fill the dense part
    // of the map.
    for (std::int64_t id = 1; id <= 5000; ++id)
        map.set(id, id * 10);
    // Far beyond the others, negative, zero, the largest: kept aside, memory stays small.
    for (std::int64_t id : {std::int64_t(1) << 40, std::int64_t(-7), std::int64_t(0),
                            std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})
        map.set(id, 3);
    // Overwrites the 420 that the loop stored for this id.
    map.set(42, 99); // a repeated id: the last one counts
    EXPECT_EQ(map.find(1), 10);
    EXPECT_EQ(map.find(5000), 50000);
    EXPECT_EQ(map.find(42), 99);
    EXPECT_EQ(map.find(std::int64_t(1) << 40), 3);
    EXPECT_EQ(map.find(-7), 3);
    EXPECT_EQ(map.find(0), 3);
    // The two extreme values matter because adding to or subtracting from them while working out a
    // position would overflow.
    EXPECT_EQ(map.find(std::numeric_limits<std::int64_t>::max()), 3);
    EXPECT_EQ(map.find(std::numeric_limits<std::int64_t>::min()), 3);
    // 5001 is one past the dense run, and -1 lies next to ids that were set. Both must come back
    // empty and not as 0 or a neighbour's value.
    EXPECT_EQ(map.find(5001), std::nullopt);
    EXPECT_EQ(map.find(-1), std::nullopt);
}
