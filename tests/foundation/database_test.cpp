/*
 * Checks the SQLite layer at two levels: SqliteDatabase used directly on files in a temporary
 * folder, and DatabaseHelper, which creates, upgrades, refuses or resets the app's own file.
 * Schemas are compared as text: columns() and names() read SQLite's own catalogue and the tests
 * spell out the lists they expect. The upgrade tests build an old file with writeOldFile(), let
 * that connection go, open the file through DatabaseHelper::openAt() and inspect the outcome.
 * Tests that use DatabaseHelper::instance() share one process-wide object, so each of them calls
 * test::freshDatabase() before it touches the database.
 */
#include "core/database/database_helper.h"
#include "core/errors.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace tavrin;

namespace {

// "name TYPE notnull default pk" for every column, as SQLite reports it.
QStringList columns(SqliteDatabase& db, const QString& table)
{
    QStringList out;
    // A column declared "capital_price REAL NOT NULL DEFAULT 0.0" becomes "capital_price REAL 1
    // 0.0 0". The dash stands for a column with no default, which keeps it apart from a default
    // that is an empty text. All five values go into one arg() call, so a percent sign inside a
    // value is not taken for a placeholder.
    for (const Row& r : db.query(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table}))
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.value("name").toString(), r.value("type").toString(), r.value("notnull").toString(),
                        r.value("dflt_value").isNull() ? QStringLiteral("-") : r.value("dflt_value").toString(),
                        r.value("pk").toString());
    return out;
}

QStringList names(SqliteDatabase& db, const QString& type)
{
    // Ordering by rowid gives creation order in these files, so a comparison with a list checks
    // the order of creation as well as the names. The LIKE filter drops SQLite's own entries, such
    // as sqlite_sequence, which AUTOINCREMENT brings, and the sqlite_autoindex entries behind
    // UNIQUE constraints.
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                                "'sqlite_%' ORDER BY rowid"),
                                 {type}))
        out << r.value("name").toString();
    return out;
}

// A file as an early version of the app wrote it, built with plain SQL.
void writeOldFile(const QString& path, int version, bool withSaleColumns)
{
    // The connection is a local object, so it ends with this function and the caller can open the
    // file as if another run of the program had left it.
    SqliteDatabase db(path);
    db.executeScript(QStringLiteral(
        "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
        " description TEXT, capital_price REAL NOT NULL DEFAULT 0.0, selling_price REAL NOT NULL DEFAULT 0.0,"
        " stock_quantity INTEGER NOT NULL DEFAULT 0, image_path TEXT, category TEXT DEFAULT 'General',"
        " is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "CREATE TABLE shifts (id INTEGER PRIMARY KEY AUTOINCREMENT, cashier_name TEXT NOT NULL,"
        " starting_cash REAL NOT NULL DEFAULT 0.0, expected_cash REAL DEFAULT 0.0, actual_cash REAL,"
        " cash_difference REAL, status TEXT NOT NULL DEFAULT 'OPEN', opened_at TEXT NOT NULL, closed_at TEXT, notes TEXT);"));
    // The %1 slot takes either the two extra columns or nothing. It is chosen apart from the
    // version number, so a version-1 file that already has the columns can be built too.
    db.executeScript(QStringLiteral(
        "CREATE TABLE sales (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT NOT NULL UNIQUE,"
        " shift_id INTEGER NOT NULL,%1 subtotal REAL NOT NULL, discount_amount REAL NOT NULL DEFAULT 0.0,"
        " total_amount REAL NOT NULL, total_cost REAL NOT NULL, net_profit REAL NOT NULL, payment_method TEXT NOT NULL,"
        " amount_tendered REAL NOT NULL, change_amount REAL NOT NULL DEFAULT 0.0,"
        " status TEXT NOT NULL DEFAULT 'COMPLETED', created_at TEXT NOT NULL)")
                         .arg(withSaleColumns ? QStringLiteral(" customer_name TEXT, priority_number INTEGER,")
                                              : QString()));
    // One shift and one sale give the upgrade real data to preserve. The sale can name shift 1
    // because the first AUTOINCREMENT id in an empty table is 1.
    db.executeScript(QStringLiteral(
        "CREATE TABLE partners (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, contact TEXT, notes TEXT,"
        " is_active INTEGER NOT NULL DEFAULT 1);"
        "INSERT INTO shifts (cashier_name, opened_at) VALUES ('Ana', '2025-01-02T08:00:00.000');"
        "INSERT INTO sales (invoice_number, shift_id, subtotal, total_amount, total_cost, net_profit, payment_method,"
        " amount_tendered, created_at) VALUES ('INV-20250102-0001', 1, 10, 10, 6, 4, 'CASH', 20, '2025-01-02T08:05:00.000')"));
    // Only a file of version 3 or later starts with the link table and its two indexes; for
    // versions 1 and 2 the upgrade has to add them.
    if (version >= 3)
        db.executeScript(QStringLiteral(
            "CREATE TABLE partner_products (id INTEGER PRIMARY KEY AUTOINCREMENT, partner_id INTEGER NOT NULL,"
            " product_id INTEGER NOT NULL, UNIQUE(partner_id, product_id));"
            "CREATE INDEX idx_partner_products_partner ON partner_products(partner_id);"
            "CREATE INDEX idx_partner_products_product ON partner_products(product_id)"));
    // The version number is kept apart from the tables, so any number can be paired with any
    // layout. Nothing here checks that the two match.
    db.setUserVersion(version);
}

// Reads the whole file into memory so that two states of it can be compared byte for byte.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// The folder must be absent before the first database() call. That shows two things: asking for
// databasePath() creates nothing, and opening the database creates the folder by itself.
TEST(Database, NewFileHasTheWholeSchemaAtVersion5)
{
    test::freshDatabase();
    const QString folder = QFileInfo(DatabaseHelper::databasePath()).absolutePath();
    ASSERT_FALSE(QDir(folder).exists());
    SqliteDatabase& db = DatabaseHelper::instance().database();

    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(db.path()).fileName(), "tavrin.db");
    EXPECT_EQ(QFileInfo(folder).fileName(), "Tavrin");
    EXPECT_EQ(db.userVersion(), 5);
    // QStringList equality depends on order, so a new table has to be added to this list at the
    // place where the schema creates it.
    EXPECT_EQ(names(db, "table"),
              (QStringList{"products", "shifts", "sales", "sale_items", "partners", "profit_sharing_rules",
                           "profit_sharing_logs", "partner_products", "received_shifts", "audit_log", "staff",
                           "device_settings"}));
    // Extra indexes made after opening, for speed only, are not part of the versioned schema.
    QStringList indexes = names(db, "index");
    // Each name in kExtraIndexes is taken out before the comparison, so an index added there needs
    // no change to the list below. A name that is not in the file removes nothing.
    for (const auto& [name, sql] : DatabaseHelper::kExtraIndexes)
        indexes.removeAll(QString::fromLatin1(name));
    EXPECT_EQ(indexes,
              (QStringList{"idx_products_code", "idx_products_category", "idx_shifts_status", "idx_sales_invoice",
                           "idx_sales_created_at", "idx_sale_items_sale", "idx_partner_products_partner",
                           "idx_partner_products_product", "idx_audit_log_created"}));

    // Each entry reads name, type, not-null flag, default, key position. "id INTEGER 0 - 1" has a
    // 0 because SQLite reports only a written NOT NULL, even for a primary key. Text defaults keep
    // their quotes, as in 'General', because SQLite returns the default as it was written. Eight
    // tables are spelled out here; received_shifts, audit_log, staff and device_settings are
    // checked by name only.
    const std::map<QString, QStringList> expected = {
        {"products", {"id INTEGER 0 - 1", "code TEXT 1 - 0", "name TEXT 1 - 0", "description TEXT 0 - 0",
                      "capital_price REAL 1 0.0 0", "selling_price REAL 1 0.0 0", "stock_quantity INTEGER 1 0 0",
                      "image_path TEXT 0 - 0", "category TEXT 0 'General' 0", "is_active INTEGER 1 1 0",
                      "created_at TEXT 1 - 0", "updated_at TEXT 1 - 0"}},
        {"shifts", {"id INTEGER 0 - 1", "cashier_name TEXT 1 - 0", "starting_cash REAL 1 0.0 0",
                    "expected_cash REAL 0 0.0 0", "actual_cash REAL 0 - 0", "cash_difference REAL 0 - 0",
                    "status TEXT 1 'OPEN' 0", "opened_at TEXT 1 - 0", "closed_at TEXT 0 - 0", "notes TEXT 0 - 0"}},
        {"sales", {"id INTEGER 0 - 1", "invoice_number TEXT 1 - 0", "shift_id INTEGER 1 - 0",
                   "customer_name TEXT 0 - 0", "priority_number INTEGER 0 - 0", "subtotal REAL 1 - 0",
                   "discount_amount REAL 1 0.0 0", "total_amount REAL 1 - 0", "total_cost REAL 1 - 0",
                   "net_profit REAL 1 - 0", "payment_method TEXT 1 - 0", "amount_tendered REAL 1 - 0",
                   "change_amount REAL 1 0.0 0", "status TEXT 1 'COMPLETED' 0", "created_at TEXT 1 - 0"}},
        {"sale_items", {"id INTEGER 0 - 1", "sale_id INTEGER 1 - 0", "product_id INTEGER 0 - 0",
                        "product_code TEXT 1 - 0", "product_name TEXT 1 - 0", "unit_capital REAL 1 - 0",
                        "unit_price REAL 1 - 0", "quantity INTEGER 1 - 0", "line_subtotal REAL 1 - 0",
                        "line_cost REAL 1 - 0", "line_profit REAL 1 - 0"}},
        {"partners", {"id INTEGER 0 - 1", "name TEXT 1 - 0", "contact TEXT 0 - 0", "notes TEXT 0 - 0",
                      "is_active INTEGER 1 1 0"}},
        {"profit_sharing_rules", {"id INTEGER 0 - 1", "partner_id INTEGER 1 - 0", "rule_scope TEXT 1 - 0",
                                  "target_id INTEGER 0 - 0", "category_name TEXT 0 - 0",
                                  "calculation_type TEXT 1 - 0", "share_value REAL 1 - 0",
                                  "is_active INTEGER 1 1 0"}},
        {"profit_sharing_logs", {"id INTEGER 0 - 1", "sale_item_id INTEGER 1 - 0", "partner_id INTEGER 1 - 0",
                                 "share_amount REAL 1 - 0", "calculation_details TEXT 0 - 0",
                                 "created_at TEXT 1 - 0"}},
        {"partner_products", {"id INTEGER 0 - 1", "partner_id INTEGER 1 - 0", "product_id INTEGER 1 - 0"}},
    };
    // A mismatch does not stop the loop, and the table name is added to the message, so one run
    // reports all the tables that differ.
    for (const auto& [table, cols] : expected)
        EXPECT_EQ(columns(db, table), cols) << table.toStdString();

    // Unique constraints hold; foreign keys are declared but not enforced.
    const QVariantList product = {"P1", "Soap", "2025-01-01T00:00:00.000", "2025-01-01T00:00:00.000"};
    // Only the columns without a usable default are listed; prices, stock, category and the active
    // flag come from the defaults checked above.
    const QString insertProduct =
        QStringLiteral("INSERT INTO products (code, name, created_at, updated_at) VALUES (?, ?, ?, ?)");
    db.execute(insertProduct, product);
    // The same values again break UNIQUE on code. The SQLite failure must reach the caller as an
    // AppError, the type the rest of the tests catch.
    EXPECT_THROW(db.execute(insertProduct, product), AppError);
    db.execute(QStringLiteral("INSERT INTO partner_products (partner_id, product_id) VALUES (1, 1)"));
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO partner_products (partner_id, product_id) VALUES (1, 1)")),
                 AppError);
    // The shifts table is still empty here, so shift 99 cannot exist. SQLite checks foreign keys
    // only on a connection that has switched them on; doing so for this connection would make this
    // insert throw.
    EXPECT_NO_THROW(db.execute(QStringLiteral(
        "INSERT INTO sales (invoice_number, shift_id, subtotal, total_amount, total_cost, net_profit, payment_method,"
        " amount_tendered, created_at) VALUES ('INV-1', 99, 1, 1, 1, 0, 'CASH', 1, 'x')")));
    // Shows the declared half: the key from sales to shifts is in the schema even though the
    // insert above got past it. The column is called table, an SQL keyword, hence the quotes.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_list('sales')")).toString(), "shifts");
}

TEST(Database, UpgradesOlderFiles)
{
    // Each case pairs a starting layout with the sales columns expected afterwards. The two
    // columns are added only when starting from version 1. Files of version 2 and 3 are built
    // without them and must still lack them at version 5, so the steps go by the version number
    // and not by what the table looks like.
    const struct {
        int version;
        bool withSaleColumns;
        bool expectSaleColumns;
    } cases[] = {
        {1, false, true},  // gains both columns
        {1, true, true},   // columns already there: their errors are ignored
        {2, false, false}, // a version-2 file only gains the link table
        {3, false, false}, // a version-3 file only gains the table of received shifts
    };
    for (const auto& c : cases) {
        // Adds the case to every failure message inside the loop, since the checks themselves are
        // the same for all four.
        SCOPED_TRACE(testing::Message() << "version " << c.version << " columns " << c.withSaleColumns);
        // A new folder per case keeps the files apart. It is declared before db, so the connection
        // is destroyed first and the folder is removed after it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.db"));
        writeOldFile(path, c.version, c.withSaleColumns);

        // Declared outside the macro because ASSERT_NO_THROW puts its statement in a block of its
        // own; a variable created there would be gone by the next line.
        std::unique_ptr<SqliteDatabase> db;
        ASSERT_NO_THROW(db = DatabaseHelper::openAt(path));
        EXPECT_EQ(db->userVersion(), 5);
        EXPECT_TRUE(names(*db, "table").contains("received_shifts"));
        EXPECT_TRUE(names(*db, "table").contains("audit_log"));
        EXPECT_TRUE(names(*db, "table").contains("staff"));
        const QStringList sales = columns(*db, "sales");
        EXPECT_EQ(sales.contains("customer_name TEXT 0 - 0"), c.expectSaleColumns);
        EXPECT_EQ(sales.contains("priority_number INTEGER 0 - 0"), c.expectSaleColumns);
        // The link table must look the same whether the upgrade made it (versions 1 and 2) or the
        // old file brought it along (version 3).
        EXPECT_EQ(columns(*db, "partner_products"),
                  (QStringList{"id INTEGER 0 - 1", "partner_id INTEGER 1 - 0", "product_id INTEGER 1 - 0"}));
        EXPECT_TRUE(names(*db, "index").contains("idx_partner_products_partner"));
        EXPECT_TRUE(names(*db, "index").contains("idx_partner_products_product"));
        // Old rows survive.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT invoice_number FROM sales")).toString(), "INV-20250102-0001");
        // Opening again is a no-op.
        db.reset();
        EXPECT_NO_THROW(DatabaseHelper::openAt(path));
    }
}

// The upgrade from version 1 must be all or nothing. The file is made to fail at the link table's
// indexes, after the sales columns have already been added, so a partial result would show.
TEST(Database, FailedUpgradeLeavesTheFileAtItsOldVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.db"));
    writeOldFile(path, 1, false);
    {
        // A hand-made link table without the columns the new indexes need.
        SqliteDatabase db(path);
        // The table already has the right name but only an id column, so an index on partner_id or
        // product_id cannot be created. The enclosing block ends this connection before openAt()
        // starts its own.
        db.executeScript(QStringLiteral("CREATE TABLE partner_products (id INTEGER PRIMARY KEY)"));
    }
    EXPECT_THROW(DatabaseHelper::openAt(path), AppError);
    // Opened directly and not through openAt(), so that looking at the file does not start the
    // upgrade again.
    SqliteDatabase check(path);
    EXPECT_EQ(check.userVersion(), 1);
    // The column additions that ran before the failure were rolled back with it.
    EXPECT_FALSE(columns(check, "sales").contains("customer_name TEXT 0 - 0"));
}

// A file from a later schema must be turned away before anything is written to it. Version 6 is
// one above the 5 that the current schema carries, the smallest number that has to be refused.
TEST(Database, NewerFileIsRefusedAndLeftUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("newer.db"));
    {
        SqliteDatabase db(path);
        db.executeScript(QStringLiteral("CREATE TABLE future (x TEXT); INSERT INTO future VALUES ('kept')"));
        db.setUserVersion(6);
    }
    // Taken after the block above has released its connection, so the table, its row and the
    // version number are already in the file.
    const QByteArray before = fileBytes(path);
    try {
        DatabaseHelper::openAt(path);
        // Reached only if openAt() returns normally. FAIL() records the failure and leaves the
        // test; it does not throw an AppError, so the handler below cannot hide it.
        FAIL() << "a version-6 file was opened";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains("newer version of Tavrin")) << e.message().toStdString();
    }
    // Comparing bytes is stricter than comparing tables: a change to the file header, where SQLite
    // keeps the user version, counts as well.
    EXPECT_EQ(fileBytes(path), before);
    SqliteDatabase check(path);
    EXPECT_EQ(check.userVersion(), 6);
}

// Eight threads ask for the database at the same moment, before it exists. All must get the same
// object, and the schema must come out whole.
TEST(Database, OverlappingFirstRequestsShareOneConnection)
{
    test::freshDatabase();
    constexpr int kThreads = 8;
    // The latch opens when the eighth thread arrives, so no thread can finish the first open
    // before the others have started.
    std::latch start(kThreads);
    // Sized in advance so that each thread writes its own element. No lock is needed, and the
    // vector never moves its storage while the threads run.
    std::vector<SqliteDatabase*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing i while the threads run;
    // the latch and the vector are shared by reference.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &DatabaseHelper::instance().database();
        });
    // All threads must be joined before seen is read: join() is what makes their writes visible
    // here.
    for (auto& t : threads)
        t.join();
    for (SqliteDatabase* db : seen)
        EXPECT_EQ(db, seen.front());
    // Twelve is the number of tables listed in the test of a new file, counted with the same
    // filter on SQLite's own tables.
    EXPECT_EQ(seen.front()->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                                                  "NOT LIKE 'sqlite_%'"))
                  .toInt(),
              12);
}

// A failed first open must leave the shared helper able to try again, so that removing the cause
// is enough and no restart is needed.
TEST(Database, FailedOpenIsNotCached)
{
    test::freshDatabase();
    const QString folder = QFileInfo(DatabaseHelper::databasePath()).absolutePath();
    {
        // A plain file where the folder belongs: the folder cannot be created.
        QFile blocker(folder);
        // Opening for writing creates the file. The block then closes it, so that it can be
        // removed further down.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Asked twice on purpose: the second call must fail with the same kind of error and not hand
    // out something left over from the first.
    EXPECT_THROW(DatabaseHelper::instance().database(), AppError);
    EXPECT_THROW(DatabaseHelper::instance().database(), AppError);
    ASSERT_TRUE(QFile::remove(folder));
    // A pointer, because a reference could not be declared here and set inside the macro's own
    // block.
    SqliteDatabase* db = nullptr;
    // The same helper object that failed twice now succeeds, with only the blocking file gone.
    ASSERT_NO_THROW(db = &DatabaseHelper::instance().database());
    EXPECT_EQ(db->userVersion(), DatabaseHelper::kSchemaVersion);
    test::freshDatabase();
}

// Compares ids before and after the reset, since empty tables alone would not show that numbering
// starts over.
TEST(Database, ResetKeepsCatalogueAndRestartsIds)
{
    test::freshDatabase();
    SqliteDatabase& db = DatabaseHelper::instance().database();
    const QString ts = QStringLiteral("2025-03-01T10:00:00.000");
    // Adds one linked chain of shift, sale, sale item and profit log, each row using the id
    // returned for the one before, and returns the four ids. The invoice number comes from the
    // shift id, so repeated calls give INV-1 and INV-2 and respect the UNIQUE constraint.
    auto addTransactions = [&] {
        const qint64 shift = db.insert("shifts", {{"cashier_name", "Ana"}, {"starting_cash", 100.0}, {"opened_at", ts}});
        const qint64 sale = db.insert(
            "sales", {{"invoice_number", QStringLiteral("INV-%1").arg(shift)}, {"shift_id", shift}, {"subtotal", 5.0},
                      {"total_amount", 5.0}, {"total_cost", 3.0}, {"net_profit", 2.0}, {"payment_method", "CASH"},
                      {"amount_tendered", 5.0}, {"created_at", ts}});
        const qint64 item = db.insert(
            "sale_items", {{"sale_id", sale}, {"product_id", 1}, {"product_code", "P1"}, {"product_name", "Soap"},
                           {"unit_capital", 3.0}, {"unit_price", 5.0}, {"quantity", 1}, {"line_subtotal", 5.0},
                           {"line_cost", 3.0}, {"line_profit", 2.0}});
        const qint64 log = db.insert("profit_sharing_logs", {{"sale_item_id", item}, {"partner_id", 1},
                                                             {"share_amount", 1.0}, {"created_at", ts}});
        return std::array<qint64, 4>{shift, sale, item, log};
    };
    // These first rows of products and partners get id 1, the value the lambda and the two inserts
    // below write as a plain number.
    db.insert("products", {{"code", "P1"}, {"name", "Soap"}, {"created_at", ts}, {"updated_at", ts}});
    db.insert("partners", {{"name", "Ben"}});
    db.insert("profit_sharing_rules", {{"partner_id", 1}, {"rule_scope", "GLOBAL"}, {"calculation_type", "PERCENTAGE"},
                                       {"share_value", 10.0}});
    db.insert("partner_products", {{"partner_id", 1}, {"product_id", 1}});
    addTransactions();
    // The second chain moves all four counters to 2, so a later 1 can only come from the reset.
    EXPECT_EQ(addTransactions(), (std::array<qint64, 4>{2, 2, 2, 2}));

    DatabaseHelper::instance().resetTransactionData();

    // Table names are put into the text because SQL cannot bind an identifier. The first loop
    // covers what the reset empties, the second what it must keep.
    for (const char* table : {"shifts", "sales", "sale_items", "profit_sharing_logs"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0) << table;
    for (const char* table : {"products", "partners", "profit_sharing_rules", "partner_products"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 1) << table;
    // With AUTOINCREMENT, deleting rows does not lower the counter: the next ids would be 3.
    // Getting 1 means the stored counters were cleared too. It also shows that INV-1 is free again
    // and that the reference db still works after the reset.
    EXPECT_EQ(addTransactions(), (std::array<qint64, 4>{1, 1, 1, 1}));
    // The catalogue's counter is untouched.
    EXPECT_EQ(db.insert("products", {{"code", "P2"}, {"name", "Rice"}, {"created_at", ts}, {"updated_at", ts}}), 2);
}

// Covers the callback form of a query: rows come one at a time, and the statement must be usable
// again however the callback ends.
TEST(Database, ForEachRowStreamsRowsAndSurvivesAThrowingCallback)
{
    QTemporaryDir dir;
    SqliteDatabase db(dir.filePath("each.db"));
    db.execute(QStringLiteral("CREATE TABLE t (id INTEGER, label TEXT)"));
    db.execute(QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, NULL), (3, 'three')"));
    const QString sql = QStringLiteral("SELECT id, label FROM t WHERE id >= ? ORDER BY id");

    // The row is reused between calls: a NULL after a text must not show the old text.
    QStringList seen;
    // Row 2 is the one that matters: its label is NULL and follows the text "one", so a value left
    // in the reused row would give "2:one" instead of "2:null".
    db.forEachRow(sql, {1}, [&](const Row& r) {
        seen << QStringLiteral("%1:%2").arg(r.value("id").toLongLong()).arg(
            r.value("label").isNull() ? QStringLiteral("null") : r.value("label").toString());
    });
    EXPECT_EQ(seen, QStringList({"1:one", "2:null", "3:three"}));

    // A callback that throws leaves the cached statement reset, ready for the next run.
    EXPECT_THROW(db.forEachRow(sql, {1}, [](const Row&) { throw FormatError(QStringLiteral("bad row")); }),
                 FormatError);
    // The same SQL text runs again after the throw, now bound to 2. Rows 2 and 3 match; a
    // statement still standing on its old row or binding would give another result.
    EXPECT_EQ(db.query(sql, {2}).size(), 2u);
    db.execute(QStringLiteral("INSERT INTO t VALUES (4, 'four')")); // not left locked mid-read
    int count = 0;
    db.forEachRow(sql, {3}, [&](const Row&) { ++count; });
    // Rows 3 and 4 match, the second of them inserted just above.
    EXPECT_EQ(count, 2);
}

// SQLite has no nested BEGIN, so an inner transaction() call has to be a savepoint within the
// outer one. Failing inside must undo only the inner part.
TEST(Database, SavepointRolledBackInsideACommittedTransaction)
{
    QTemporaryDir dir;
    SqliteDatabase db(dir.filePath("nested.db"));
    db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, label TEXT)"));
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO t VALUES (1, 'outer before')"));
        // The exception is caught by the macro inside the outer callback, so the outer unit never
        // sees it. If it were allowed to leave that callback, the outer unit would end with an
        // exception instead of carrying on.
        EXPECT_THROW(db.transaction([&] {
                         db.execute(QStringLiteral("INSERT INTO t VALUES (2, 'inner')"));
                         throw StateError(QStringLiteral("inner unit fails"));
                     }),
                     StateError);
        // The inner unit's row is gone; the outer one goes on and commits.
        db.execute(QStringLiteral("INSERT INTO t VALUES (3, 'outer after')"));
    });
    QStringList labels;
    for (const Row& r : db.query(QStringLiteral("SELECT label FROM t ORDER BY id")))
        labels << r.value("label").toString();
    // Row 2 is missing while row 1, written before the savepoint, and row 3, written after it, are
    // both there.
    EXPECT_EQ(labels, QStringList({"outer before", "outer after"}));
    // Nothing is left open: a new transaction starts and commits.
    db.transaction([&] { db.execute(QStringLiteral("INSERT INTO t VALUES (4, 'next')")); });
    // Rows 1, 3 and 4 remain.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
}

// An error carries two texts: message() for the reader and detail() with the SQL that failed. Each
// case checks that the statement stays out of the message.
TEST(Database, ErrorsReadWellAndKeepTheStatementApart)
{
    QTemporaryDir dir;
    SqliteDatabase db(dir.filePath("errors.db"));
    db.execute(QStringLiteral("CREATE TABLE products (id INTEGER PRIMARY KEY, code TEXT UNIQUE)"));
    db.insert(QStringLiteral("products"), {{"code", "P1"}});
    // Runs one action and returns its message and detail. If nothing is thrown, both come back
    // empty and the comparisons that follow fail. It also holds what() to the same text as
    // message(), encoded as UTF-8, for every error that passes through.
    const auto failure = [](const std::function<void()>& fn) -> std::pair<QString, QString> {
        try {
            fn();
        } catch (const AppError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
            return {e.message(), e.detail()};
        }
        return {};
    };
    const auto [duplicate, statement] = failure([&] { db.insert(QStringLiteral("products"), {{"code", "P1"}}); });
    // The prefix is added here by the test itself, to check that SQLite's wording reads well after
    // a lead-in and brings none of its own.
    EXPECT_EQ(QStringLiteral("Failed to save product: ") + duplicate,
              QStringLiteral("Failed to save product: UNIQUE constraint failed: products.code"));
    // insert() builds this statement from the column names and binds the values, so the detail
    // shows a question mark and not "P1".
    EXPECT_EQ(statement, QStringLiteral("INSERT INTO products (code) VALUES (?)"));

    const auto [typo, typoStatement] = failure([&] { db.query(QStringLiteral("SELECT nope FROM products")); });
    EXPECT_EQ(typo, QStringLiteral("no such column: nope"));
    EXPECT_EQ(typoStatement, QStringLiteral("SELECT nope FROM products"));

    // For a script the detail is the script's text, here a single statement.
    const auto [script, scriptStatement] = failure([&] { db.executeScript(QStringLiteral("DROP TABLE missing")); });
    EXPECT_EQ(script, QStringLiteral("no such table: missing"));
    EXPECT_EQ(scriptStatement, QStringLiteral("DROP TABLE missing"));
}

// Covers the cursor form of reading, where the callback moves through the rows itself and reads
// columns by position and type instead of by name.
TEST(Database, CursorReadsTypedColumnsBindsByTypeAndResetsAfterAThrow)
{
    QTemporaryDir dir;
    SqliteDatabase db(dir.filePath("cursor.db"));
    db.execute(QStringLiteral("CREATE TABLE t (id INTEGER, label TEXT, amount REAL, flag INTEGER)"));
    // The one binder: a double is stored as a real and a bool as the integer 1, never as text.
    db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"), {1, QStringLiteral("CASH"), 12.5, true});
    // An empty QVariant is bound as NULL, which gives the reads below a row without a label.
    db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"), {2, QVariant(), 0.1, false});
    db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"), {3, QStringLiteral("CASH"), -3.0, true});
    // Each row turns into "type of amount/type of flag/flag", and group_concat joins them with
    // commas. The row with 12.5 and true gives "real/integer/1".
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(typeof(amount) || '/' || typeof(flag) || '/' || flag) FROM t"))
                  .toString(),
              "real/integer/1,real/integer/0,real/integer/1");
    // Of 12.5, 0.1 and -3.0 only the first is above 12.25, so the bound double is compared as a
    // number with its fraction intact.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE amount > ?"), {12.25}).toInt(), 1);

    // The order of the selected columns is a contract with the callbacks: 0 is id, 1 label, 2
    // amount, 3 flag. Reordering the list would break the numbers used below.
    const QString sql = QStringLiteral("SELECT id, label, amount, flag FROM t WHERE id >= ? ORDER BY id");
    QStringList seen;
    QList<QString> labels;
    db.read(sql, {1}, [&](Cursor& c) {
        while (c.next()) {
            // A NULL label becomes "null" through the empty optional, and a flag that is not
            // stored as an integer would show up as -1. The default number format drops a zero
            // fraction, so -3.0 prints as "-3".
            seen << QStringLiteral("%1:%2:%3:%4")
                        .arg(c.integer(0))
                        .arg(c.optText(1).value_or(QStringLiteral("null")))
                        .arg(c.real(2))
                        .arg(c.type(3) == Cursor::Type::Integer ? c.integer(3) : -1);
            // Row 2 has no label, so two texts are collected from three rows.
            if (!c.isNull(1))
                labels << c.sharedText(1);
        }
    });
    EXPECT_EQ(seen, QStringList({"1:CASH:12.5:1", "2:null:0.1:0", "3:CASH:-3:1"}));
    // Stops the test if there are fewer than two labels, because the next line indexes both.
    ASSERT_EQ(labels.size(), 2);
    // Equal text would not be enough: isSharedWith() is true only when both strings use the same
    // buffer.
    EXPECT_TRUE(labels[0].isSharedWith(labels[1])); // repeated texts share one string

    // The callback throws while the cursor stands on its first row, so the read is cut off with
    // rows still waiting.
    EXPECT_THROW(db.read(sql, {1}, [](Cursor& c) {
        c.next();
        throw FormatError(QStringLiteral("bad row"));
    }),
                 FormatError);
    db.execute(QStringLiteral("INSERT INTO t VALUES (4, 'four', 1.0, 0)")); // not left locked mid-read
    int count = 0;
    db.read(sql, {3}, [&](Cursor& c) {
        while (c.next())
            ++count;
    });
    // Rows 3 and 4 match, so the same SQL text can be run again with a new value after the throw.
    EXPECT_EQ(count, 2);
    // The callback does nothing, so the error must come from the statement itself.
    EXPECT_THROW(db.read(QStringLiteral("SELECT * FROM missing"), {}, [](Cursor&) {}), AppError);
}
